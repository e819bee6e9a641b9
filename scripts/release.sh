#!/usr/bin/env bash
# Builds the release archives from the last commit into dist/: scripts/release.sh
#
#   fortix-VERSION-windows-x86_64.zip   fortix.exe, README.txt, LICENSE.txt, THIRD-PARTY.txt
#   fortix-VERSION-linux-x86_64.tar.gz  a static fortix, its man page, README, LICENSE, THIRD-PARTY
#   fortix_VERSION-1_amd64.deb          /usr/bin/fortix, the man page, the docs, lintian's overrides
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
# The libraries linked into the Linux fortix, for THIRD-PARTY and the .deb's copyright file.
libstdcxx=$(g++ -print-file-name=libstdc++.a)
libgcc=$(g++ -print-libgcc-file-name)
libc=$(g++ -print-file-name=libc.a)
ncursesw=$(sed -n 's/^FORTIX_NCURSESW_STATIC:FILEPATH=//p' "$work/linux/CMakeCache.txt")
tinfo=$(sed -n 's/^FORTIX_TINFO_STATIC:FILEPATH=//p' "$work/linux/CMakeCache.txt")
{
  third_party "Third-party software in the Linux fortix" \
    "$libstdcxx" "the GNU C++ library, GPL-3 with the GCC Runtime Library Exception" \
    "$libgcc" "the GCC support library, GPL-3 with the GCC Runtime Library Exception" \
    "$libc" "the GNU C library, LGPL-2.1 (the source of this release rebuilds fortix's objects, to link them with another C library)" \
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

# --- The .deb's copyright file, in Debian's machine-readable format: Fortix's licence, then one
# paragraph per library linked in, with the copyright lines of its Debian package. The GNU
# licences are referred to in /usr/share/common-licenses, which every Debian system has; the two
# that Debian keeps no copy of there are given in full. ---
maintainer="Fortix developers <fortix@fortix.example.com>"
gcc_licence="GPL-3+ with GCC-exception-3.1 exception"
# as_field_text: standard input as the text of a field, each line indented, an empty one " .".
as_field_text() { sed -e 's/[[:space:]]*$//' -e 's/^/ /' -e 's/^ $/ ./'; }
# as_field VALUE: a field's value, its lines after the first indented.
as_field() { printf '%s\n' "$1" | sed '2,$s/^/ /'; }
# copyright_lines FILE: the copyright lines that head a Debian copyright file: the first
# Copyright field of a machine-readable one, else the first "Copyright (C) ... Inc." sentence.
copyright_lines() {
  if head -1 "$1" | grep -q '^Format:'; then
    awk '/^Copyright:/ { sub(/^Copyright:[ \t]*/, ""); print; more = 1; next }
      more && /^[ \t]/ { sub(/^[ \t]+/, ""); print; next }
      more { exit }' "$1"
  else
    perl -0777 -ne 'if (/Copyright \(C\) (.*?Inc\.)/s) { (my $c = $1) =~ s/\s+/ /g; print "$c\n" }' \
      "$1" | fmt -s -w 72
  fi
}
# dep5_licence FILE [NAME]: the licence of the first Files paragraph of a machine-readable FILE,
# or, with NAME, the text of its stand-alone License: NAME paragraph.
dep5_licence() {
  if (($# == 1)); then
    awk '/^Files:/ { files = 1 } files && sub(/^License:[ \t]*/, "") { print; exit }' "$1"
  else
    awk -v name="$2" 'on { if (!/^[ \t]/) exit; print }
      !on && blank && $0 == "License: " name { on = 1 }
      { blank = ($0 == "") }' "$1"
  fi
}
# licence_text NAME FILE: the text of a License: NAME paragraph; FILE is the copyright file of
# the package it came from.
licence_text() {
  case "$1" in
    "$gcc_licence")
      local exception
      exception=$(sed -n \
        '/^GCC RUNTIME LIBRARY EXCEPTION$/,/requirements of the license of GCC\.$/p' "$2")
      [[ -n "$exception" ]] ||
        { echo "release.sh: no GCC Runtime Library Exception in $2" >&2; return 1; }
      as_field_text <<'GPL'
This library is free software; you can redistribute it and/or modify it
under the terms of the GNU General Public License as published by the Free
Software Foundation; either version 3, or (at your option) any later version.

Under Section 7 of GPL version 3, you are granted additional permissions
described in the GCC Runtime Library Exception, version 3.1, as published by
the Free Software Foundation. Its text follows.

On Debian systems, the complete text of the GNU General Public License
version 3 can be found in "/usr/share/common-licenses/GPL-3".

GPL
      printf '%s\n' "$exception" | as_field_text
      ;;
    LGPL-2.1+)
      as_field_text <<'LGPL'
This library is free software; you can redistribute it and/or modify it
under the terms of the GNU Lesser General Public License as published by the
Free Software Foundation; either version 2.1 of the License, or (at your
option) any later version.

On Debian systems, the complete text of the GNU Lesser General Public
License version 2.1 can be found in "/usr/share/common-licenses/LGPL-2.1".
LGPL
      ;;
    *) dep5_licence "$2" "$1" ;;
  esac
}
deb_copyright() {
  printf 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n'
  printf 'Upstream-Name: Fortix\nUpstream-Contact: %s\nSource: %s\n' "$maintainer" "$homepage"
  printf 'Comment: /usr/bin/fortix is linked statically. Besides the code of Fortix it\n'
  printf ' holds parts of the libraries named below, each by the file it was linked from\n'
  printf ' and the Debian package that file came from.\n\n'
  printf 'Files: *\nCopyright: %s\nLicense: Expat\n' "$(sed -n 's/^Copyright (c) //p' "$src/LICENSE")"
  # LIBRARY|DESCRIPTION|LICENCE|NOTE; without a LICENCE, the one the package's machine-readable
  # copyright file gives.
  local -a names=() files=()
  local -A given=()
  local entry lib description licence note pkg file lines text i
  for entry in "$libstdcxx|the GNU C++ library|$gcc_licence" \
    "$libgcc|the GCC support library|$gcc_licence" \
    "$libc|the GNU C library|LGPL-2.1+| The source of this release rebuilds fortix's objects, to link them with another C library." \
    "$ncursesw|ncursesw|" "$tinfo|tinfo, the terminfo part of ncurses|"; do
    IFS='|' read -r lib description licence note <<<"$entry"
    pkg=$(package_of "$lib")
    file=$(readlink -f "/usr/share/doc/$pkg/copyright")
    lines=$(copyright_lines "$file")
    [[ -n "$licence" ]] || licence=$(dep5_licence "$file")
    [[ -n "$lines" && -n "$licence" ]] ||
      { echo "release.sh: no copyright lines or licence for $lib in $file" >&2; exit 1; }
    printf '\nFiles: %s\nCopyright: %s\nLicense: %s\n' "$(basename "$lib")" "$(as_field "$lines")" \
      "$licence"
    printf 'Comment: %s, from the Debian package %s %s.%s\n' "$description" "$pkg" \
      "$(dpkg-query -W -f='${Version}' "$pkg")" "$note" | fmt -w 76 | sed '2,$s/^/ /'
    [[ -n "${given[$licence]:-}" ]] && continue
    given[$licence]=1 names+=("$licence") files+=("$file")
  done
  printf '\nLicense: Expat\n'
  sed -n '/^Permission is hereby granted/,$p' "$src/LICENSE" | as_field_text
  for i in "${!names[@]}"; do
    text=$(licence_text "${names[$i]}" "${files[$i]}") || exit 1
    [[ -n "$text" ]] || { echo "release.sh: no text for the licence ${names[$i]}" >&2; exit 1; }
    printf '\nLicense: %s\n%s\n' "${names[$i]}" "$text"
  done
}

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
deb_copyright >"$doc/copyright"
{
  printf 'fortix (%s-1) unstable; urgency=medium\n\n' "$version"
  printf '  * Release %s.\n\n' "$version"
  printf ' -- %s  %s\n' "$maintainer" "$(date -u -R -d "@$SOURCE_DATE_EPOCH")"
} | gzip -n -9 >"$doc/changelog.Debian.gz"
# Lintian's checks hold for the rest of the package; these tags are what a static binary and a
# package made outside Debian bring, each said why.
mkdir -p "$d/usr/share/lintian/overrides"
cat >"$d/usr/share/lintian/overrides/fortix" <<'OVERRIDES'
# Static on purpose: one .deb installs on older and newer Debian and Ubuntu releases alike.
fortix: statically-linked-binary [usr/bin/fortix]
# ncursesw and tinfo are linked in with the rest, for the same reason; the copyright file
# names them and their licence.
fortix: embedded-library ncurses [usr/bin/fortix]
# Not uploaded to Debian, so there is no bug asking for the package to close.
fortix: initial-upload-closes-no-bugs [usr/share/doc/fortix/changelog.Debian.gz:1]
OVERRIDES
(cd "$d" && find usr -type f | sort | xargs md5sum >DEBIAN/md5sums)
cat >"$d/DEBIAN/control" <<CONTROL
Package: fortix
Version: $version-1
Architecture: amd64
Maintainer: $maintainer
Installed-Size: $(du -sk --apparent-size "$d/usr" | cut -f1)
Section: utils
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
