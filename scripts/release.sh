#!/usr/bin/env bash
# Builds the release archives from the last commit into dist/: scripts/release.sh
#
#   fortix-VERSION-windows-x86_64.zip   fortix.exe, README.txt, LICENSE.txt, THIRD-PARTY.txt
#   fortix-VERSION-linux-x86_64.tar.gz  a static fortix, its man page, README, LICENSE, THIRD-PARTY
#   fortix_VERSION-1_amd64.deb          /usr/bin/fortix, the man page and the docs
#   SHA256SUMS
#
# Two runs on the same commit give the same bytes: the sources are the commit's (git archive),
# every time is the last commit's, members are in a fixed order with fixed owners and modes.
# FORTIX_RELEASE_WORK (build-release) and FORTIX_DIST (dist) name the folders, inside the
# checkout by default.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
work=${FORTIX_RELEASE_WORK:-$root/build-release}
dist=${FORTIX_DIST:-$root/dist}
jobs=${FORTIX_JOBS:-$(nproc 2>/dev/null || echo 2)}
"$root/scripts/install-deps.sh" --windows --release

export SOURCE_DATE_EPOCH
SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct)
export TZ=UTC LC_ALL=C
umask 022

# The commit, or, when tracked files were changed since, the tree as it is (said below).
tree=$(git -C "$root" stash create 2>/dev/null || true)
if [[ -n "$tree" ]]; then
  echo "release.sh: the tree has uncommitted changes; the archives hold them, not the last commit" >&2
fi
rm -rf "$work"
mkdir -p "$work/src" "$dist"
git -C "$root" archive "${tree:-HEAD}" | tar -x -C "$work/src"
src="$work/src"

log="$work/build.log"
step() {
  echo "$1 ..." >&2
  shift
  if ! "$@" >>"$log" 2>&1; then
    cat "$log" >&2
    echo "release.sh: failed: $*" >&2
    exit 1
  fi
}
# The build folder's path is left out of the objects, so another checkout gives the same bytes.
prefix_map="-ffile-prefix-map=$src/="
step "Building the static Linux fortix" cmake -S "$src" -B "$work/linux" -G Ninja \
  -DCMAKE_BUILD_TYPE=Release -DFORTIX_STATIC=ON -DFORTIX_TESTS=OFF \
  -DCMAKE_CXX_FLAGS="$prefix_map" -DCMAKE_EXE_LINKER_FLAGS="-s"
step "  compiling" cmake --build "$work/linux" --target fortix -j "$jobs"
# No link time in the PE header. These flags take the place of the toolchain's, so its -static
# is given again.
step "Building fortix.exe" cmake -S "$src" -B "$work/windows" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$src/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release \
  -DFORTIX_TESTS=OFF -DCMAKE_CXX_FLAGS="$prefix_map" \
  -DCMAKE_EXE_LINKER_FLAGS="-static -s -Wl,--no-insert-timestamp"
step "  compiling" cmake --build "$work/windows" --target fortix -j "$jobs"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$work/linux/CMakeCache.txt")
[[ -n "$version" ]] || { echo "release.sh: no project version in the build" >&2; exit 1; }
homepage=$(sed -n 's/^FORTIX_HOMEPAGE:STRING=//p' "$work/linux/CMakeCache.txt")
linux_name="fortix-$version-linux-x86_64"
windows_name="fortix-$version-windows-x86_64"
deb_name="fortix_${version}-1_amd64"

# --- THIRD-PARTY: the copyright files of the Debian packages whose libraries are linked in. ---
package_of() { dpkg-query -S "$(readlink -f "$1")" 2>/dev/null | head -1 | cut -d: -f1; }
# third_party TITLE (LIBRARY DESCRIPTION)... : one section per library, each package's copyright
# file once, then the full texts of the licences those files refer to.
third_party() {
  local title=$1
  shift
  printf '%s\n%s\n\n' "$title" "$(printf '%s' "$title" | tr -c '\n' '=')"
  local -a seen=()
  local lib description pkg
  while (($#)); do
    lib=$1 description=$2
    shift 2
    pkg=$(package_of "$lib")
    [[ -n "$pkg" ]] || { echo "release.sh: no Debian package holds $lib" >&2; exit 1; }
    printf -- '- %s: %s, Debian package %s %s\n' "$(basename "$lib")" "$description" "$pkg" \
      "$(dpkg-query -W -f='${Version}' "$pkg")"
    seen+=("$pkg")
  done
  printf '\nThe copyright files of these packages follow, as Debian ships them, and after\n'
  printf 'them the full texts of the GNU licences they name.\n'
  local done_files=""
  for pkg in "${seen[@]}"; do
    local file
    file=$(readlink -f "/usr/share/doc/$pkg/copyright")
    [[ " $done_files " == *" $file "* ]] && continue
    done_files+=" $file"
    printf '\n\n%s\n%s\n\n' "Debian package $pkg: copyright" "$(printf 'Debian package %s: copyright' "$pkg" | tr -c '\n' '-')"
    cat "$file"
  done
  for licence in GPL-3 LGPL-2.1; do
    printf '\n\n%s\n%s\n\n' "$licence" "$(printf '%s' "$licence" | tr -c '\n' '-')"
    cat "/usr/share/common-licenses/$licence"
  done
}
ncursesw=$(sed -n 's/^FORTIX_NCURSESW_STATIC:FILEPATH=//p' "$work/linux/CMakeCache.txt")
tinfo=$(sed -n 's/^FORTIX_TINFO_STATIC:FILEPATH=//p' "$work/linux/CMakeCache.txt")
{
  third_party "Third-party software in the Linux fortix" \
    "$(g++ -print-file-name=libstdc++.a)" "the GNU C++ library, GPL-3 with the GCC Runtime Library Exception" \
    "$(g++ -print-libgcc-file-name)" "the GCC support library, GPL-3 with the GCC Runtime Library Exception" \
    "$(g++ -print-file-name=libc.a)" "the GNU C library, LGPL-2.1 (the source of this release rebuilds fortix's objects, to link them with another C library)" \
    "$ncursesw" "ncursesw, the X11-style licence of ncurses" \
    "$tinfo" "tinfo, the terminfo part of ncurses, same licence"
} >"$work/THIRD-PARTY.linux"
mingw=x86_64-w64-mingw32-g++-posix
{
  third_party "Third-party software in fortix.exe" \
    "$($mingw -print-file-name=libstdc++.a)" "the GNU C++ library, GPL-3 with the GCC Runtime Library Exception" \
    "$($mingw -print-libgcc-file-name)" "the GCC support library, GPL-3 with the GCC Runtime Library Exception" \
    "$($mingw -print-file-name=libwinpthread.a)" "winpthreads, the POSIX threads of MinGW-w64 (MIT-style licence)" \
    "$($mingw -print-file-name=libmingw32.a)" "the MinGW-w64 run-time start-up code (ZPL and public domain)" \
    "$($mingw -print-file-name=libmingwex.a)" "the MinGW-w64 run-time library (ZPL, BSD-style and public domain)"
} >"$work/THIRD-PARTY.windows"

crlf() { sed 's/\r*$/\r/' "$1"; }
# Every member gets the commit's time, and a mode of its kind.
settle() {
  find "$1" -type d -exec chmod 755 {} +
  find "$1" -type f -exec chmod 644 {} +
  if (($# > 1)); then chmod 755 "${@:2}"; fi
  find "$1" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
}
stage="$work/stage"
mkdir -p "$stage"

# --- The Windows zip: members at the top, in this order; DOS times in UTC, no extra fields. ---
w="$stage/windows"
mkdir -p "$w"
cp "$work/windows/fortix.exe" "$w/fortix.exe"
crlf "$src/docs/readme-windows.txt" >"$w/README.txt"
crlf "$src/LICENSE" >"$w/LICENSE.txt"
crlf "$work/THIRD-PARTY.windows" >"$w/THIRD-PARTY.txt"
settle "$w" "$w/fortix.exe"
rm -f "$dist/$windows_name.zip"
(cd "$w" && zip -X -9 -q "$dist/$windows_name.zip" fortix.exe README.txt LICENSE.txt THIRD-PARTY.txt)

# --- The Linux tar.gz: one folder, sorted, owned by root. ---
l="$stage/$linux_name"
mkdir -p "$l"
cp "$work/linux/fortix" "$l/fortix"
cp "$work/linux/fortix.1" "$l/fortix.1"
cp "$src/docs/readme-linux.txt" "$l/README"
cp "$src/LICENSE" "$l/LICENSE"
cp "$work/THIRD-PARTY.linux" "$l/THIRD-PARTY"
settle "$l" "$l/fortix"
tar --format=gnu --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$SOURCE_DATE_EPOCH" \
  -C "$stage" -cf - "$linux_name" | gzip -n -9 >"$dist/$linux_name.tar.gz"

# --- The .deb: the same static binary, so it depends on nothing but a terminfo database, which
# the essential ncurses-base provides. ---
d="$stage/deb"
doc="$d/usr/share/doc/fortix"
mkdir -p "$d/DEBIAN" "$d/usr/bin" "$d/usr/share/man/man1" "$doc"
cp "$work/linux/fortix" "$d/usr/bin/fortix"
gzip -n -9 -c "$work/linux/fortix.1" >"$d/usr/share/man/man1/fortix.1.gz"
cp "$src/docs/readme-linux.txt" "$doc/README"
{
  printf 'Fortix\n\n'
  cat "$src/LICENSE"
  printf '\n\n'
  cat "$work/THIRD-PARTY.linux"
} >"$doc/copyright"
{
  printf 'fortix (%s-1) unstable; urgency=medium\n\n' "$version"
  printf '  * Release %s.\n\n' "$version"
  printf ' -- Fortix developers <fortix@fortix.example.com>  %s\n' \
    "$(date -u -R -d "@$SOURCE_DATE_EPOCH")"
} | gzip -n -9 >"$doc/changelog.Debian.gz"
(cd "$d" && find usr -type f | sort | xargs md5sum >DEBIAN/md5sums)
cat >"$d/DEBIAN/control" <<CONTROL
Package: fortix
Version: $version-1
Architecture: amd64
Maintainer: Fortix developers <fortix@fortix.example.com>
Installed-Size: $(du -sk --apparent-size "$d/usr" | cut -f1)
Section: games
Priority: optional
Homepage: $homepage
Description: completes the [Base] section of Ironvale scenarios
 Fortix reads an Ironvale scenario, lists every structure that the player
 does not own, lets you mark the ones the game rebuilds, and rewrites the
 [Base] section, keeping the old file as a .bak backup.
CONTROL
settle "$d" "$d/usr/bin/fortix"
dpkg-deb --root-owner-group -Zxz --build "$d" "$dist/$deb_name.deb" >/dev/null

(cd "$dist" && sha256sum "$windows_name.zip" "$linux_name.tar.gz" "$deb_name.deb" >SHA256SUMS)
for f in "$windows_name.zip" "$linux_name.tar.gz" "$deb_name.deb" SHA256SUMS; do
  echo "$dist/$f"
done
