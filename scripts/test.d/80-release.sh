#!/usr/bin/env bash
# The release: scripts/release.sh twice, from builds of their own, gives the same bytes; the
# checksums hold; and each archive, unpacked into an empty folder, works: the Linux fortix in an
# empty root (nothing but the binary, one terminfo entry and a scenario), the .deb's contents,
# its control fields, its copyright file, lintian's verdict and an install and removal in a dpkg
# root of its own, and the zip's fortix.exe under wine.
set -euo pipefail
root=${FORTIX_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
out="$root/build-release-test"
rm -rf "$out"
mkdir -p "$out"

fail() {
  echo "release: $*" >&2
  exit 1
}

echo "release: two builds"
FORTIX_RELEASE_WORK="$out/work1" FORTIX_DIST="$out/dist1" "$root/scripts/release.sh" >/dev/null
FORTIX_RELEASE_WORK="$out/work2" FORTIX_DIST="$out/dist2" "$root/scripts/release.sh" >/dev/null
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$out/work1/linux/CMakeCache.txt")
zip="fortix-$version-windows-x86_64.zip"
tarball="fortix-$version-linux-x86_64.tar.gz"
deb="fortix_${version}-1_amd64.deb"
for f in "$zip" "$tarball" "$deb" SHA256SUMS; do
  cmp "$out/dist1/$f" "$out/dist2/$f" || fail "$f differs between two builds of the same commit"
done
(cd "$out/dist1" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not hold"
[[ $(wc -l <"$out/dist1/SHA256SUMS") -eq 3 ]] || fail "SHA256SUMS does not cover the three archives"
rm -rf "$out/work2" "$out/dist2"
dist="$out/dist1"

# A scenario with one enemy structure already in [Base] and one more; Enter keeps the list.
scenario() {
  printf '[Basic]\r\nPlayer=GoodGuy\r\n\r\n[Structures]\r\n000=GoodGuy,FACT,256,1234,0,None\r\n'
  printf '001=BadGuy,WEAP,256,500,0,None\r\n002=BadGuy,GUN,256,65,64,None\r\n\r\n'
  printf '[Base]\r\n000=WEAP,117453824\r\nCount=1\r\n'
}
# check_rewritten FOLDER: the scenario there was rewritten and its backup kept.
check_rewritten() {
  grep -q $'^000=WEAP,117453824\r$' "$1/scen.ini" || fail "$1/scen.ini was not rewritten"
  grep -q $'^Count=1\r$' "$1/scen.ini" || fail "$1/scen.ini has no Count= line"
  cmp -s "$1/scen.bak" <(scenario) || fail "$1/scen.bak is not the scenario as it was"
}
members() {
  [[ "$1" == "$2" ]] || fail "$3 holds:"$'\n'"$1"$'\n'"not:"$'\n'"$2"
}

echo "release: the Linux archive, in an empty root"
folder="fortix-$version-linux-x86_64"
members "$(tar -tzf "$dist/$tarball")" \
  "$(echo "$folder/"; printf "$folder/%s\n" LICENSE README THIRD-PARTY fortix fortix.1)" "$tarball"
mkdir "$out/tar"
tar -xzf "$dist/$tarball" -C "$out/tar"
unpacked="$out/tar/fortix-$version-linux-x86_64"
grep -q "GCC Runtime Library Exception" "$unpacked/THIRD-PARTY" || fail "THIRD-PARTY lacks libstdc++"
grep -q "ncurses" "$unpacked/THIRD-PARTY" || fail "THIRD-PARTY lacks ncurses"
grep -q "^MIT License" "$unpacked/LICENSE" || fail "LICENSE is not the MIT licence"
file -b "$unpacked/fortix" | grep -q "statically linked" || fail "fortix is not linked statically"
jail="$out/jail"
mkdir -p "$jail/usr/share/terminfo/x"
cp "$unpacked/fortix" "$jail/fortix"
cp "$(find /usr/share/terminfo /lib/terminfo -name xterm-256color | head -1)" \
  "$jail/usr/share/terminfo/x/"
scenario >"$jail/scen.ini"
# Inside the root: nothing else, so a library or a file that fortix needed would be missing.
# As root a chroot, else a user namespace of its own; TERM is the one setting it gets.
cat >"$out/in-jail.sh" <<JAIL
#!/usr/bin/env bash
if [[ \$(id -u) -eq 0 ]]; then
  exec env -i TERM="\$1" $(command -v chroot) '$jail' /fortix /scen.ini
else
  exec env -i TERM="\$1" $(command -v unshare) --map-root-user --root='$jail' /fortix /scen.ini
fi
JAIL
chmod +x "$out/in-jail.sh"
printf '\r' | "$out/in-jail.sh" dumb >"$out/jail-plain.out" 2>&1 ||
  fail "the plain run in the empty root failed: $(cat "$out/jail-plain.out")"
grep -q "Changes have been written to the ini-file." "$out/jail-plain.out" ||
  fail "the plain run in the empty root said: $(cat "$out/jail-plain.out")"
check_rewritten "$jail"
# On the terminal, with the one terminfo entry: the list is drawn, Enter rewrites.
scenario >"$jail/scen.ini"
rm -f "$jail/scen.bak"
if command -v tmux >/dev/null; then
  socket="$out/tmux.sock"
  tmux -S "$socket" new-session -d -x 80 -y 25 \
    "'$out/in-jail.sh' xterm-256color; echo \$? >'$out/jail.rc'"
  shown=""
  for _ in $(seq 100); do
    shown=$(tmux -S "$socket" capture-pane -p 2>/dev/null || true)
    [[ "$shown" == *"Accept"* ]] && break
    sleep 0.1
  done
  [[ "$shown" == *"Accept"* ]] || fail "no list in the empty root's terminal:"$'\n'"$shown"
  tmux -S "$socket" send-keys Enter
  for _ in $(seq 100); do [[ -s "$out/jail.rc" ]] && break; sleep 0.1; done
  tmux -S "$socket" kill-server 2>/dev/null || true
  [[ "$(cat "$out/jail.rc" 2>/dev/null)" == 0 ]] ||
    fail "the terminal run in the empty root ended with $(cat "$out/jail.rc" 2>/dev/null)"
  check_rewritten "$jail"
fi

echo "release: the .deb"
field() { dpkg-deb -f "$dist/$deb" "$1"; }
[[ "$(field Package)" == fortix ]] || fail "Package: $(field Package)"
[[ "$(field Version)" == "$version-1" ]] || fail "Version: $(field Version)"
[[ "$(field Architecture)" == amd64 ]] || fail "Architecture: $(field Architecture)"
[[ -n "$(field Maintainer)" && -n "$(field Description)" && -n "$(field Installed-Size)" ]] ||
  fail "a required control field is missing"
[[ -z "$(field Depends)" ]] || fail "a static fortix depends on nothing, not: $(field Depends)"
members "$(dpkg-deb --fsys-tarfile "$dist/$deb" | tar -t | grep -v '/$' | sort)" \
  "$(printf './usr/%s\n' bin/fortix share/doc/fortix/README share/doc/fortix/changelog.Debian.gz \
    share/doc/fortix/copyright share/lintian/overrides/fortix share/man/man1/fortix.1.gz |
    sort)" "$deb"
# Debian's own checker, with the package's overrides: no error, no warning.
command -v lintian >/dev/null || fail "no lintian (scripts/install-deps.sh --tests installs it)"
lintian --fail-on error,warning "$dist/$deb" >"$out/lintian.out" 2>&1 ||
  fail "lintian finds fault with $deb:"$'\n'"$(cat "$out/lintian.out")"
mkdir "$out/deb"
dpkg-deb -x "$dist/$deb" "$out/deb"
# The copyright file in the machine-readable format (lintian reads that only in a source
# package): a paragraph for each library linked in, each licence named there given once, and
# the GNU licences referred to, not copied.
copyright="$out/deb/usr/share/doc/fortix/copyright"
head -1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "the copyright file does not start with the Format: line of the machine-readable format"
problems=$(awk 'BEGIN { RS = ""; FS = "\n" }
  NR > 1 && $1 ~ /^Files: / {
    copyright = licence = ""
    for (i = 1; i <= NF; i++) {
      if ($i ~ /^Copyright: ./) copyright = 1
      if ($i ~ /^License: ./) licence = substr($i, 10)
    }
    if (!copyright || licence == "") print "a paragraph without copyright or licence: " $1
    else used[licence] = 1
    files[substr($1, 8)] = 1
  }
  NR > 1 && $1 ~ /^License: / {
    if (NF < 2) print "a licence without its text: " $1
    if (substr($1, 10) in given) print "a licence given twice: " $1
    given[substr($1, 10)] = 1
  }
  END {
    for (l in used) if (!(l in given)) print "a licence named but not given: " l
    split("* libstdc++.a libgcc.a libc.a libncursesw.a libtinfo.a", want, " ")
    for (w in want) if (!(want[w] in files)) print "no paragraph for " want[w]
  }' "$copyright")
[[ -z "$problems" ]] || fail "the copyright file:"$'\n'"$problems"
for licence in GPL-3 LGPL-2.1; do
  grep -q "/usr/share/common-licenses/$licence\"" "$copyright" ||
    fail "the copyright file does not refer to /usr/share/common-licenses/$licence"
done
grep -q "GCC RUNTIME LIBRARY EXCEPTION" "$copyright" || fail "the copyright file lacks the GCC exception"
grep -q "^ Permission is hereby granted" "$copyright" || fail "the copyright file lacks the MIT licence"
zcat "$out/deb/usr/share/man/man1/fortix.1.gz" | head -1 | grep -q "Fortix $version" ||
  fail "the man page does not name version $version"
mkdir "$out/deb-run"
scenario >"$out/deb-run/scen.ini"
(cd "$out/deb-run" && printf '\r' | TERM=dumb "$out/deb/usr/bin/fortix" scen.ini >/dev/null) ||
  fail "the .deb's fortix failed"
check_rewritten "$out/deb-run"
# Installed and removed in a dpkg root of its own: nothing left behind.
admin="$out/dpkg-root/var/lib/dpkg"
mkdir -p "$admin/info" "$admin/updates" "$admin/triggers"
touch "$admin/status" "$admin/available"
dpkg_root() {
  dpkg --root="$out/dpkg-root" --log=/dev/null "$@" >/dev/null
}
dpkg_root -i "$dist/$deb" || fail "the .deb does not install"
[[ -x "$out/dpkg-root/usr/bin/fortix" ]] || fail "the install gave no /usr/bin/fortix"
dpkg_root --purge fortix || fail "the .deb does not remove"
left=$(find "$out/dpkg-root" -path "$admin" -prune -o -type f -print)
[[ -z "$left" ]] || fail "the removal left: $left"

echo "release: the Windows archive, under wine"
members "$(zipinfo -1 "$dist/$zip")" "$(printf '%s\n' fortix.exe README.txt LICENSE.txt THIRD-PARTY.txt)" "$zip"
mkdir "$out/zip"
(cd "$out/zip" && unzip -q "$dist/$zip")
for text in README.txt LICENSE.txt THIRD-PARTY.txt; do
  [[ $(grep -c $'\r$' "$out/zip/$text") -eq $(wc -l <"$out/zip/$text") ]] ||
    fail "$text has line ends without CR"
done
grep -q "winpthreads" "$out/zip/THIRD-PARTY.txt" || fail "THIRD-PARTY.txt lacks winpthreads"
# Static: only Windows' own DLLs are loaded.
dlls=$(x86_64-w64-mingw32-objdump -p "$out/zip/fortix.exe" | sed -n 's/^\s*DLL Name: //p' | sort -f)
members "$dlls" "$(printf '%s\n' KERNEL32.dll msvcrt.dll)" "the imports of fortix.exe"
grep -q "GCC Runtime Library Exception" "$out/zip/THIRD-PARTY.txt" ||
  fail "THIRD-PARTY.txt lacks libstdc++"
if command -v wine >/dev/null; then
  # The prefix of the Windows tests when they have made one; else one of this folder's own.
  export WINEPREFIX="$root/build-windows/wine-prefix"
  [[ -d "$WINEPREFIX" ]] || export WINEPREFIX="$out/wine-prefix"
  export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  # shellcheck source=../wine-cleanup.sh
  source "$root/scripts/wine-cleanup.sh"
  trap 'wine_cleanup "$WINEPREFIX"' EXIT
  wine=(wine)
  if setarch "$(uname -m)" -R true 2>/dev/null; then wine=(setarch "$(uname -m)" -R wine); fi
  scenario >"$out/zip/scen.ini"
  (cd "$out/zip" && printf '\r' | "${wine[@]}" fortix.exe scen.ini >"$out/zip-run.out" 2>&1) ||
    fail "fortix.exe failed: $(cat "$out/zip-run.out")"
  check_rewritten "$out/zip"
fi
rm -rf "$out/work1" "$out/jail" "$out/tar" "$out/deb" "$out/dpkg-root" "$out/zip"
echo "release: the archives work"
