#!/usr/bin/env bash
# Whole-run benchmark: an accepted run of Fortix on generated scenarios against the floor of one
# read and one durable write of the same file, measured side by side.
#
#   bench/compare.sh [--runs N] [--sizes "1 10 100"] [--stages] [--against OTHER_FORTIX]
#
# For each size (in MB; 1024 is 1 GB) a deterministic scenario is generated; each run gets a fresh
# copy of it and times `printf '\r' | fortix big.ini`, `dd if=big.ini of=copy bs=1M conv=fsync` and,
# for scale, a plain `cp big.ini copy` that flushes nothing. The table gives medians, the ratio to
# the floor and the peak resident memory; the scaling table gives the time per MB. A size needs
# about three times its bytes of free space in TMPDIR. --stages also runs the per-stage benchmarks of fortix_bench. Extra CMake arguments can be
# passed in FORTIX_BENCH_CMAKE_ARGS; the build goes to FORTIX_BENCH_BUILD (build-bench).
# FORTIX_BENCH_FORTIX names another fortix binary to measure instead (an older build, say).
# --against OTHER_FORTIX measures that binary too, each run beside the others, and adds its
# ratio and the change from it: how a change is checked for speed.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
runs=5
sizes="1 10 100"
stages=0
against=""
while [[ $# -gt 0 ]]; do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --sizes) sizes=$2; shift 2 ;;
    --stages) stages=1; shift ;;
    --against) against=$(realpath "$2"); shift 2 ;;
    *) echo "usage: $0 [--runs N] [--sizes \"1 10 100\"] [--stages] [--against OTHER_FORTIX]" >&2
       exit 2 ;;
  esac
done

# Build tools, Google Benchmark, and GNU time for the peak memory.
"$root/scripts/install-deps.sh"
missing=()
for p in libbenchmark-dev time; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [[ ${#missing[@]} -gt 0 ]]; then
  sudo=""
  [[ $(id -u) -ne 0 ]] && sudo="sudo"
  echo "Installing: ${missing[*]}" >&2
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null
fi

build=${FORTIX_BENCH_BUILD:-$root/build-bench}
# shellcheck disable=SC2086
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DFORTIX_BENCHMARKS=ON -DFORTIX_TERMINAL=ON \
  -DFORTIX_TESTS=OFF ${FORTIX_BENCH_CMAKE_ARGS:-} >/dev/null
cmake --build "$build" --target fortix make_scenario fortix_bench >/dev/null
fortix=${FORTIX_BENCH_FORTIX:-$build/fortix}
generate=$build/bench/make_scenario

work=$(mktemp -d "${TMPDIR:-/tmp}/fortix-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

now() { echo "${EPOCHREALTIME/[,.]/}"; }  # microseconds

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# One timed command: prints its microseconds. Every run starts from a fresh copy whose pages are
# already on disk, so neither side pays for the other's write-back. Peak memory is taken in runs
# of their own: GNU time around a command adds more to a short run of one program than of the
# other.
timed() {
  local start end
  sync
  start=$(now)
  "$@"
  end=$(now)
  echo "$((end - start))"
}

# Prints the peak resident set in kB of the command; its own output goes nowhere.
peak() {
  /usr/bin/time -f %M -o "$work/rss" "$@" >/dev/null && cat "$work/rss"
}

run_fortix() { printf '\r' | "$fortix" big.ini >/dev/null; }
run_other() { printf '\r' | "$against" big.ini >/dev/null; }
run_dd() { dd if=big.ini of=copy bs=1M conv=fsync status=none; }
run_cp() { cp big.ini copy; }
peak_fortix() { printf '\r' | peak "$fortix" big.ini; }
peak_dd() { peak dd if=big.ini of=copy bs=1M conv=fsync status=none; }

declare -A ft fm dt dm ot ct lines structures
cd "$work"
for mb in $sizes; do
  "$generate" "${mb}M" "source.ini" 2>/dev/null
  lines[$mb]=$(wc -l <source.ini)
  structures[$mb]=$(awk '/^\[/ { s = toupper($0) == "[STRUCTURES]\r"; next } s && length($0) > 1 && !/^;/' source.ini | wc -l)
  : >"$work/f.txt"
  : >"$work/d.txt"
  : >"$work/o.txt"
  : >"$work/c.txt"
  for ((i = 0; i < runs; i++)); do
    rm -f big.ini big.bak copy
    cp source.ini big.ini
    timed run_fortix >>"$work/f.txt"
    [[ -s big.bak ]] || { echo "fortix did not rewrite the scenario" >&2; exit 1; }
    rm -f big.ini big.bak copy
    cp source.ini big.ini
    timed run_dd >>"$work/d.txt"
    if [[ -n "$against" ]]; then
      rm -f big.ini big.bak copy
      cp source.ini big.ini
      timed run_other >>"$work/o.txt"
    fi
    rm -f big.ini big.bak copy
    cp source.ini big.ini
    timed run_cp >>"$work/c.txt"
  done
  : >"$work/fm.txt"
  : >"$work/dm.txt"
  for ((i = 0; i < 3; i++)); do
    rm -f big.ini big.bak copy
    cp source.ini big.ini
    peak_fortix >>"$work/fm.txt"
    rm -f big.ini big.bak copy
    cp source.ini big.ini
    peak_dd >>"$work/dm.txt"
  done
  ft[$mb]=$(median <"$work/f.txt")
  fm[$mb]=$(median <"$work/fm.txt")
  dt[$mb]=$(median <"$work/d.txt")
  dm[$mb]=$(median <"$work/dm.txt")
  ct[$mb]=$(median <"$work/c.txt")
  [[ -n "$against" ]] && ot[$mb]=$(median <"$work/o.txt")
  rm -f big.ini big.bak copy source.ini
done

echo
echo "Whole run, median of $runs: printf '\\r' | fortix big.ini  against  dd bs=1M conv=fsync"
echo
echo "| Size | Lines | Structures | cp | dd copy | Fortix | Ratio | Fortix peak RSS | dd peak RSS |"
echo "|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
for mb in $sizes; do
  awk -v mb="$mb" -v l="${lines[$mb]}" -v s="${structures[$mb]}" -v f="${ft[$mb]}" -v c="${ct[$mb]}" \
      -v d="${dt[$mb]}" -v fr="${fm[$mb]}" -v dr="${dm[$mb]}" 'BEGIN {
    size = mb >= 1024 ? sprintf("%g GB", mb / 1024) : sprintf("%d MB", mb)
    printf "| %s | %d | %d | %.3f s | %.3f s | %.3f s | %.2f | %.1f MB | %.1f MB |\n",
           size, l, s, c / 1e6, d / 1e6, f / 1e6, f / d, fr / 1024, dr / 1024 }'
done
if [[ -n "$against" ]]; then
  echo
  echo "Against $against, measured beside it"
  echo
  echo "| Size | This Fortix | Other | This ratio | Other ratio | Change |"
  echo "|---:|---:|---:|---:|---:|---:|"
  for mb in $sizes; do
    awk -v mb="$mb" -v f="${ft[$mb]}" -v o="${ot[$mb]}" -v d="${dt[$mb]}" 'BEGIN {
      printf "| %d MB | %.3f s | %.3f s | %.2f | %.2f | %+.1f %% |\n",
             mb, f / 1e6, o / 1e6, f / d, o / d, (f / o - 1) * 100 }'
  done
fi
echo
echo "Scaling: time per MB"
echo
echo "| Size | Fortix | dd copy |"
echo "|---:|---:|---:|"
for mb in $sizes; do
  awk -v mb="$mb" -v f="${ft[$mb]}" -v d="${dt[$mb]}" 'BEGIN {
    printf "| %d MB | %.2f ms/MB | %.2f ms/MB |\n", mb, f / 1e3 / mb, d / 1e3 / mb }'
done

if [[ $stages -eq 1 ]]; then
  echo
  echo "Stages (fortix_bench, bytes_per_second is the scenario's size over the stage's time)"
  "$build/bench/fortix_bench" --benchmark_filter='^Stage' --benchmark_counters_tabular=true
fi
