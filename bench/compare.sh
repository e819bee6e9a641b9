#!/usr/bin/env bash
# Whole-run benchmark: an accepted run of Fortix on generated scenarios against the floor of the
# job itself, and against one durable copy of the same file, measured side by side.
#
#   bench/compare.sh [--runs N] [--sizes "44K 1 10 100"] [--first-run] [--stages]
#                    [--against OTHER_FORTIX]
#
# For each size (in MB, 1024 being 1 GB, or in KB with a K suffix: 44K is a real map's size and
# shape) a deterministic scenario is generated; each run gets a fresh copy of it and times
# `fortix big.ini <enter` (a file holding the Enter key), the job's floor `job_floor big.ini`
# (what any program must do to keep Fortix's promises about the files, bench/job_floor.cc),
# `dd if=big.ini of=copy bs=1M conv=fsync`, a plain `cp big.ini copy` that flushes nothing, and
# an Esc run of Fortix, which writes nothing. Each run finds the backup an earlier run left, as
# a map maker's every run but the first does, so that Fortix and the floor (`job_floor --older`)
# move it aside and delete it once the new file is placed; --first-run measures a scenario
# without a backup instead. The keys come from a file, not a pipe, so that
# every command measured is one process started by the shell: `printf '\r' |` would cost Fortix
# alone another (0.35 ms here). The table gives medians, Fortix's ratio to the floor and to dd,
# and the peak resident memory; the scaling table gives the time per MB. A size needs about three
# times its bytes of free space in TMPDIR. --stages also runs the per-stage benchmarks of
# fortix_bench. Extra CMake arguments can be passed in FORTIX_BENCH_CMAKE_ARGS
# (-DFORTIX_STATIC=ON measures the release's static link, the floor linked so too); the build
# goes to FORTIX_BENCH_BUILD (build-bench). FORTIX_BENCH_FORTIX names another fortix binary to
# measure instead (an older build, say). --against OTHER_FORTIX measures that binary too, each
# run beside the others, and adds its ratio to the floor and the change from it: how a change is
# checked for speed.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
runs=5
sizes="44K 1 10 100"
stages=0
against=""
older=1
while [[ $# -gt 0 ]]; do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --sizes) sizes=$2; shift 2 ;;
    --stages) stages=1; shift ;;
    --first-run) older=0; shift ;;
    --against) against=$(realpath "$2"); shift 2 ;;
    *) echo "usage: $0 [--runs N] [--sizes \"44K 1 10 100\"] [--first-run] [--stages] [--against OTHER_FORTIX]" >&2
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
cmake --build "$build" -j "${FORTIX_JOBS:-$(nproc 2>/dev/null || echo 2)}" --target fortix make_scenario job_floor fortix_bench >/dev/null
fortix=${FORTIX_BENCH_FORTIX:-$build/fortix}
generate=$build/bench/make_scenario
floor=$build/bench/job_floor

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

run_fortix() { "$fortix" big.ini <"$work/enter" >/dev/null; }
run_esc() { "$fortix" big.ini <"$work/esc" >/dev/null || [[ $? -eq 1 ]]; }
run_other() { "$against" big.ini <"$work/enter" >/dev/null; }
floor_args=()
[[ $older -eq 1 ]] && floor_args=(--older)
run_floor() { "$floor" "${floor_args[@]}" big.ini; }
run_dd() { dd if=big.ini of=copy bs=1M conv=fsync status=none; }
run_cp() { cp big.ini copy; }
peak_fortix() { peak "$fortix" big.ini <"$work/enter"; }
peak_dd() { peak dd if=big.ini of=copy bs=1M conv=fsync status=none; }

fresh() {
  rm -f big.ini big.bak big.bak.fortix-older copy
  cp source.ini big.ini
  if [[ $older -eq 1 ]]; then cp source.ini big.bak; fi
}

# A size's figures are kept in files named after the measurement: f.44K.txt, say.
median_of() { median <"$work/$1.$2.txt"; }

# 44K gives 44 KB, a bare number that many MB.
kilobytes() { [[ $1 == *K ]] && echo "${1%K}" || echo $(($1 * 1024)); }

declare -A lines structures
printf '\r' >"$work/enter"
printf '\033' >"$work/esc"
cd "$work"
for size in $sizes; do
  [[ $size =~ ^[0-9]+K?$ ]] || { echo "$0: a size is a number of MB, or of KB with a K suffix: $size" >&2; exit 2; }
  kb=$(kilobytes "$size")
  "$generate" "${kb}K" "source.ini" 2>/dev/null
  lines[$size]=$(wc -l <source.ini)
  structures[$size]=$(awk '/^\[/ { s = toupper($0) == "[STRUCTURES]\r"; next } s && length($0) > 1 && !/^;/' source.ini | wc -l)
  for m in f e o j d c fm dm; do : >"$work/$m.$size.txt"; done
  for ((i = 0; i < runs; i++)); do
    fresh
    timed run_fortix >>"$work/f.$size.txt"
    if [[ ! -s big.bak ]] || cmp -s big.ini source.ini; then
      echo "fortix did not rewrite the scenario" >&2
      exit 1
    fi
    fresh
    timed run_floor >>"$work/j.$size.txt"
    if [[ $i -eq 0 ]] && ! { cmp -s big.ini source.ini && cmp -s big.bak source.ini; }; then
      echo "job_floor did not leave the scenario and its backup" >&2
      exit 1
    fi
    fresh
    timed run_dd >>"$work/d.$size.txt"
    if [[ -n "$against" ]]; then
      fresh
      timed run_other >>"$work/o.$size.txt"
    fi
    fresh
    timed run_cp >>"$work/c.$size.txt"
    fresh
    timed run_esc >>"$work/e.$size.txt"
    if [[ -e big.bak.fortix-older ]] || { [[ $older -eq 0 ]] && [[ -e big.bak ]]; } ||
       ! cmp -s big.ini source.ini; then
      echo "fortix did not put the scenario and its backup back after Esc" >&2
      exit 1
    fi
  done
  for ((i = 0; i < 3; i++)); do
    fresh
    peak_fortix >>"$work/fm.$size.txt"
    fresh
    peak_dd >>"$work/dm.$size.txt"
  done
  rm -f big.ini big.bak big.bak.fortix-older copy source.ini
done

# One row per size: the label, then each named median.
rows() {
  for size in $sizes; do
    printf '%s %s %s' "$(kilobytes "$size")" "${lines[$size]}" "${structures[$size]}"
    for m in "$@"; do printf ' %s' "$(median_of "$m" "$size")"; done
    echo
  done
}

awk_common='
  function label(kb) { return kb < 1024 ? sprintf("%d KB", kb) : kb < 1048576 ? sprintf("%g MB", kb / 1024) : sprintf("%g GB", kb / 1048576) }
  function ms(us) { return us < 100000 ? sprintf("%.2f ms", us / 1e3) : sprintf("%.3f s", us / 1e6) }'

echo
backups="an older backup beside each scenario"
[[ $older -eq 0 ]] && backups="no backup beside the scenario (--first-run)"
printf '%s\n' "Whole run, median of $runs, $backups: fortix big.ini <enter  against  job_floor ${floor_args[*]:+${floor_args[*]} }big.ini  and  dd bs=1M conv=fsync"
echo
echo "| Size | Lines | Structures | cp | dd copy | Floor | Fortix | Fortix / floor | Fortix / dd | Fortix, Esc | Fortix peak RSS | dd peak RSS |"
echo "|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
rows c d j f e fm dm | awk "$awk_common"'
  { printf "| %s | %d | %d | %s | %s | %s | %s | %.2f | %.2f | %s | %.1f MB | %.1f MB |\n",
           label($1), $2, $3, ms($4), ms($5), ms($6), ms($7), $7 / $6, $7 / $5, ms($8), $9 / 1024, $10 / 1024 }'
if [[ -n "$against" ]]; then
  echo
  echo "Against $against, measured beside it"
  echo
  echo "| Size | This Fortix | Other | This / floor | Other / floor | Change |"
  echo "|---:|---:|---:|---:|---:|---:|"
  rows f o j | awk "$awk_common"'
    { printf "| %s | %s | %s | %.2f | %.2f | %+.1f %% |\n",
             label($1), ms($4), ms($5), $4 / $6, $5 / $6, ($4 / $5 - 1) * 100 }'
fi
echo
echo "Scaling: time per MB"
echo
echo "| Size | Fortix | Floor | dd copy |"
echo "|---:|---:|---:|---:|"
rows f j d | awk "$awk_common"'
  { mb = $1 / 1024; printf "| %s | %.2f ms/MB | %.2f ms/MB | %.2f ms/MB |\n", label($1), $4 / 1e3 / mb, $5 / 1e3 / mb, $6 / 1e3 / mb }'

if [[ $stages -eq 1 ]]; then
  echo
  echo "Stages (fortix_bench, bytes_per_second is the scenario's size over the stage's time)"
  "$build/bench/fortix_bench" --benchmark_filter='^Stage' --benchmark_counters_tabular=true
fi
