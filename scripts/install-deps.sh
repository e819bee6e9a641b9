#!/usr/bin/env bash
# Installs the Debian packages that building (and, with --tests, testing) Fortix needs, when
# they are missing. --windows adds what the Windows cross build and its tests under wine need
# (cmake/mingw-w64-x86_64.cmake); --release what scripts/release.sh needs beside those. Uses sudo
# when not run as root.
set -euo pipefail

packages=(cmake ninja-build g++ libncurses-dev)
for arg in "$@"; do
  case "$arg" in
    # lintian judges the release's .deb.
    --tests) packages+=(libgtest-dev libbenchmark-dev tmux clang libclang-rt-14-dev strace lintian) ;;
    # The posix thread model has std::thread; googletest is the source that the cross build
    # compiles GoogleTest from (Debian has no MinGW build of it). wine64 alone runs the 64-bit
    # test programs; wine's recommends (graphics, sound, fonts) serve no console program.
    --windows) packages+=(g++-mingw-w64-x86-64-posix wine wine64 googletest) ;;
    # zip for the Windows archive; dpkg-deb and the licence texts are in every Debian system.
    --release) packages+=(zip) ;;
    *) echo "usage: $0 [--tests] [--windows] [--release]" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=""
if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
echo "Installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
