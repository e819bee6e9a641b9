#!/usr/bin/env bash
# The Windows build, under wine: cross-built with MinGW-w64; its own tests (the Windows file
# layer among them); the end-to-end suites of the Linux build driving fortix.exe in plain mode;
# fortix.exe against the Linux fortix on generated scenarios of 1 and 10 MB and broken ones,
# byte for byte; and the console back end in tmux. One wine prefix for the run, in the build
# folder, and one wineserver kept running, so that each start of a program costs milliseconds.
set -euo pipefail
root=${FORTIX_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
jobs=${FORTIX_JOBS:-$(nproc 2>/dev/null || echo 2)}
build="$root/build-windows"

"$root/scripts/build-windows.sh" --tests >/dev/null

export WINEPREFIX="$build/wine-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Names beyond ASCII reach a Windows program whole only from a UTF-8 locale.
export LANG=C.UTF-8 LC_ALL=C.UTF-8
# shellcheck source=../wine-cleanup.sh
source "$root/scripts/wine-cleanup.sh"
trap 'wine_cleanup "$WINEPREFIX"' EXIT
# wine maps the shared user data at a fixed address; with the address space randomised, a library
# now and then lands there first, and wine ends with exit 1 and no output before the program
# starts ("failed to map the shared user data"). Without randomisation every start has the
# same layout.
wine=(wine)
if setarch "$(uname -m)" -R true 2>/dev/null; then wine=(setarch "$(uname -m)" -R wine); fi
# Made once, then one server for the whole run. Its services are started here, by a program
# whose output goes nowhere: started by the first test instead, they would hold that test's
# output pipe open and ctest would wait for them.
wineserver -k 2>/dev/null || true  # one left from an earlier run would never let -w return
wineboot -i >/dev/null 2>&1 || true
wineserver -w
wineserver -p
wine cmd /c exit </dev/null >/dev/null 2>&1 || true

echo "windows: its own tests, under wine"
ctest --test-dir "$build" --output-on-failure -j "$jobs"

echo "windows: the end-to-end tests against fortix.exe"
FORTIX_TEST_BINARY="$build/fortix.exe" FORTIX_TEST_RUNNER="${wine[*]}" \
  ctest --test-dir "$root/build" --output-on-failure -j "$jobs" \
  -R '^(Run|SelectionRun|HostileName|HostileContent|ConsoleFailure|OverlappingRuns|OlderBackup|Check|KeptBase)\.'

echo "windows: fortix.exe against the Linux fortix"
runner="$build/wine-fortix"
cat >"$runner" <<WRAPPER
#!/bin/sh
exec env WINEPREFIX='$WINEPREFIX' WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=' LANG=C.UTF-8 LC_ALL=C.UTF-8 ${wine[*]} '$build/fortix.exe' "\$@"
WRAPPER
chmod +x "$runner"
# The two builds differ by design in what --version names, in the words of the help (each
# speaks its user's shell) and in what a file keeps of the old one (permission bits,
# attributes); everything else must be the same.
FORTIX_DIFF_BUILD="$root/build-differential" "$root/bench/differential.sh" "$root/build/fortix" "$runner" \
  --sizes "1 10" --hostile 100 --no-version --no-help --no-modes --retry-unstarted --jobs "$jobs"

# Both ways to a screen of its own, each forced: the console's alternate screen (what wine's
# console, taking virtual-terminal sequences, gets by itself) and a screen buffer of its own.
for screen in alternate own; do
  echo "windows: the console in tmux, under wine, on the $screen screen"
  FORTIX_CONSOLE_SCREEN=$screen FORTIX_WINDOWS_BINARY="${wine[*]} $build/fortix.exe" \
    ctest --test-dir "$root/build" --output-on-failure -R '^WindowsConsole' --no-tests=ignore
done
