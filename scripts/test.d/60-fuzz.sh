#!/usr/bin/env bash
# Fuzzes the reading passes and the writer for a bounded time in a clang build of its own, with
# AddressSanitizer and UndefinedBehaviorSanitizer; any finding fails. Run by scripts/test.sh;
# FORTIX_FUZZ_SECONDS changes the time (60 by default).
set -euo pipefail
root=${FORTIX_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
jobs=${FORTIX_JOBS:-$(nproc 2>/dev/null || echo 2)}
seconds=${FORTIX_FUZZ_SECONDS:-60}
build="$root/build-fuzz"

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DFORTIX_FUZZ=ON -DFORTIX_TESTS=OFF -DFORTIX_TERMINAL=OFF >/dev/null
cmake --build "$build" --target rewrite_fuzzer

# Every execution writes and renames files: a memory file system keeps that cheap.
base=${TMPDIR:-/tmp}
if [[ -d /dev/shm && -w /dev/shm ]]; then base=/dev/shm; fi
work=$(mktemp -d "$base/fortix-fuzz.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp -R "$root/tests/fuzz/corpus" "$work/corpus"
findings="$build/findings"
rm -rf "$findings"
mkdir -p "$findings"

# Each worker is a process of its own with about 350 MB; eight are plenty for a minute.
workers=$(( jobs < 8 ? jobs : 8 ))
(( workers >= 1 )) || workers=1
status=0
TMPDIR="$work" "$build/tests/fuzz/rewrite_fuzzer" \
  -fork="$workers" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 -timeout=20 \
  -dict="$root/tests/fuzz/rewrite_fuzzer.dict" -artifact_prefix="$findings/" -print_final_stats=1 "$work/corpus" >"$work/log" 2>&1 || status=$?

# The last status line of the fork server carries the executions of all workers.
runs=$(grep -Eo '^#[0-9]+' "$work/log" | tail -n 1 | tr -d '#')
echo "fuzzing: ${runs:-0} executions in ${seconds} s with $workers worker(s)," \
  "$(ls "$work/corpus" | wc -l) inputs in the corpus"
if (( status != 0 )); then
  grep -E -B2 -A30 'property violated|ERROR: (Address|Undefined|Leak)Sanitizer|runtime error|ERROR: libFuzzer' \
    "$work/log" | head -n 80 >&2 || tail -n 60 "$work/log" >&2
  echo "fuzzing found a fault (exit $status); the input is kept in $findings" >&2
  ls -1 "$findings" >&2
  exit 1
fi
