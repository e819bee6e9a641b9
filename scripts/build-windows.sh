#!/usr/bin/env bash
# Installs what is missing and cross-builds Fortix for 64-bit Windows: scripts/build-windows.sh
# gives build-windows/fortix.exe, one static executable that needs no DLL beside it. With
# --tests it also builds the Windows tests (fortix_tests.exe), which ctest runs under wine.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
tests=OFF
for arg in "$@"; do
  case "$arg" in
    --tests) tests=ON ;;
    *) echo "usage: $0 [--tests]" >&2; exit 2 ;;
  esac
done
"$root/scripts/install-deps.sh" --windows
build="$root/build-windows"
echo "Building fortix.exe in $build ..." >&2
log=$(mktemp "${TMPDIR:-/tmp}/fortix-windows-build.XXXXXX")
trap 'rm -f "$log"' EXIT
status=0
{
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DFORTIX_TESTS="$tests" &&
    cmake --build "$build"
} >"$log" 2>&1 || status=$?
# The tests' discovery ran them under wine, in the build folder's prefix; its server goes now.
if [[ "$tests" == ON ]]; then
  # shellcheck source=wine-cleanup.sh
  source "$root/scripts/wine-cleanup.sh"
  wine_cleanup "$build/wine-prefix"
fi
if (( status != 0 )); then
  cat "$log" >&2
  echo "build-windows.sh: the build failed (exit $status)" >&2
  exit "$status"
fi
echo "$build/fortix.exe"
