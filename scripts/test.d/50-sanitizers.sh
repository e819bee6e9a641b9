#!/usr/bin/env bash
# The whole test suite built with AddressSanitizer and UndefinedBehaviorSanitizer in a build
# folder of its own. Any report fails the step, also one from a child process of a test (the
# fortix binary run end to end), whose output the tests capture: every report also goes to a log
# file, and the step fails when one exists.
set -euo pipefail
root=${FORTIX_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
jobs=${FORTIX_JOBS:-$(nproc 2>/dev/null || echo 2)}
build="$root/build-sanitize"

# Clang, because its UndefinedBehaviorSanitizer writes to the log file too (GCC's prints only to
# standard error, which a test may swallow).
configure() {
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DFORTIX_TESTS=ON -DFORTIX_SANITIZE=ON -DFORTIX_TERMINAL="$1" >/dev/null
}
# The terminal back end runs under the sanitizers as well; only without ncursesw is it left out.
if ! configure ON; then
  echo "sanitizers: ncursesw not usable, building without the terminal back end" >&2
  configure OFF
fi
cmake --build "$build"

logs="$build/sanitizer-logs"
rm -rf "$logs"
mkdir -p "$logs"
# Exit code 86 is no code of Fortix's own (1 is, and is the sanitizers' default), so a report in
# a child process cannot pass for an expected stop.
common="exitcode=86:log_path=$logs/report"
asan="$common:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1"
export UBSAN_OPTIONS="$common:print_stacktrace=1:halt_on_error=1"
# The tests that run the binary under strace: LeakSanitizer cannot work in a traced process and
# fails it, so those run without the leak check (every other sanitizer check stays on). So does
# the test that closes the terminal under a run: LeakSanitizer's stop of the process at its exit
# was seen to spin there at times once the terminal was gone.
traced='^(CrashSweep\.|TerminalTest\.ClosingTheTerminal)'
status=0
ASAN_OPTIONS="$asan:detect_leaks=1" \
  ctest --test-dir "$build" --output-on-failure -j "$jobs" -E "$traced" || status=$?
ASAN_OPTIONS="$asan:detect_leaks=0" \
  ctest --test-dir "$build" --output-on-failure -j "$jobs" -R "$traced" --no-tests=ignore || status=$?

reports=("$logs"/report*)
if [[ -e "${reports[0]}" ]]; then
  for r in "${reports[@]}"; do
    echo "--- $(basename "$r")" >&2
    head -n 60 "$r" >&2
  done
  echo "sanitizers: ${#reports[@]} report(s), kept in $logs" >&2
  exit 1
fi
if (( status != 0 )); then
  echo "sanitizers: tests failed in the sanitizer build" >&2
  exit "$status"
fi
echo "sanitizers: no reports"
