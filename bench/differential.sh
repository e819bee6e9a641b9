#!/usr/bin/env bash
# Differential check of two fortix binaries: a refactor must not change a single observable byte.
#
#   bench/differential.sh OLD_BINARY NEW_BINARY [--hostile N] [--sizes "44K 1 3 10"] [--seed S]
#                         [--jobs J] [--timeout SECONDS] [--no-version] [--no-help]
#                         [--no-modes] [--retry-unstarted]
#
# Inputs: make_scenario's realistic scenarios of the given sizes (MB, or with a K/M/G suffix), the
# fuzz seed corpus, and N (200) hostile files from make_hostile, file i made with seed
# S * 1000000 + i. Each input is run with every key script in plain mode (keys piped on stdin), and
# a few runs check the command line (no argument, a missing file, --version, --help, a name
# without .ini, an absolute path).
#
# Each case has its own folder; OLD runs in CASE/run on a fresh copy of the input, the folder is
# moved aside, and NEW runs in the same CASE/run, so that paths in messages are the same. Both run
# with the same small environment (PATH, TERM=dumb), --jobs cases at a time (all cores), each
# stopped after --timeout seconds (20); a case that times out on both sides is listed. Compared:
# the exit code, standard output, standard error, and the files left in the folder with their
# permission bits and bytes. The random part of a rewrite's temporary name (.fortix-XXXXXX) is
# masked in file names and in the messages. A case that differs is reported with a short diff (the
# first ten on the terminal, all in differences.txt) and kept; the script then exits 1, and 0 when
# every run was identical.
#
# --no-version leaves --version out, --no-help the help, and --no-modes the files' permission
# bits, for two builds that differ there by design: the Linux and the Windows build, whose
# terminal back ends differ, whose help speaks the user's shell, and whose files keep permission
# bits and attributes respectively. A binary may be a script that
# runs the program (wine fortix.exe, say); it gets only PATH and TERM from the environment.
#
# --retry-unstarted starts NEW again, twice at most, where it gave exit 1 and nothing on either
# stream while OLD gave output: no run of Fortix ends so, but a runner such as wine that failed
# to start the program does. The runs started again are counted in the summary.
#
# The generators are built in FORTIX_DIFF_BUILD (build-differential beside this script's checkout).

# The case functions run in the shells that xargs starts, out of shellcheck's sight.
# shellcheck disable=SC2317
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
usage() {
  echo "usage: $0 OLD_BINARY NEW_BINARY [--hostile N] [--sizes \"44K 1 3 10\"] [--seed S] [--jobs J] [--timeout SECONDS] [--no-version] [--no-help] [--no-modes] [--retry-unstarted]" >&2
  exit 2
}

hostile=200
sizes="44K 1 3 10"
seed=1
jobs=$(nproc)
limit=20
version=1
help=1
compare_modes=1
retries=0
binaries=()
while [[ $# -gt 0 ]]; do
  case "$1" in
    --hostile) [[ $# -ge 2 ]] || usage; hostile=$2; shift 2 ;;
    --sizes) [[ $# -ge 2 ]] || usage; sizes=$2; shift 2 ;;
    --seed) [[ $# -ge 2 ]] || usage; seed=$2; shift 2 ;;
    --jobs) [[ $# -ge 2 ]] || usage; jobs=$2; shift 2 ;;
    --timeout) [[ $# -ge 2 ]] || usage; limit=$2; shift 2 ;;
    --no-version) version=0; shift ;;
    --no-help) help=0; shift ;;
    --no-modes) compare_modes=0; shift ;;
    --retry-unstarted) retries=2; shift ;;
    -*) usage ;;
    *) binaries+=("$1"); shift ;;
  esac
done
[[ ${#binaries[@]} -eq 2 ]] || usage
for n in "$hostile" "$seed" "$jobs" "$limit"; do [[ $n =~ ^[0-9]+$ ]] || usage; done
for b in "${binaries[@]}"; do
  [[ -f $b && -x $b ]] || { echo "$0: $b is not an executable file" >&2; exit 2; }
done
# Cases run in their own folders, so the binaries are named absolutely.
OLD=$(realpath "${binaries[0]}")
NEW=$(realpath "${binaries[1]}")

build=${FORTIX_DIFF_BUILD:-$root/build-differential}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DFORTIX_BENCHMARKS=ON \
  -DFORTIX_TESTS=OFF >/dev/null
cmake --build "$build" --target make_scenario make_hostile >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/fortix-differential.XXXXXX")
keep=0
trap '[[ $keep -eq 1 ]] || rm -rf "$work"' EXIT
mkdir "$work/in" "$work/c"

# --- Inputs. ---

inputs=()  # "label<TAB>file"
for size in $sizes; do
  [[ $size =~ ^[0-9]+$ ]] && size=${size}M
  "$build/bench/make_scenario" "$size" "$work/in/generated-$size.ini" 2>/dev/null
  inputs+=("make_scenario $size"$'\t'"$work/in/generated-$size.ini")
done
corpus=()
for f in "$root"/tests/fuzz/corpus/*.ini; do
  inputs+=("corpus ${f##*/}"$'\t'"$f")
  corpus+=("$f")
done
for ((i = 0; i < hostile; i++)); do
  s=$((seed * 1000000 + i))
  "$build/bench/make_hostile" "$s" "$work/in/hostile-$s.ini"
  inputs+=("make_hostile $s"$'\t'"$work/in/hostile-$s.ini")
done

# --- Key scripts: printf formats, so that \0 starts an extended key. ---

scripts=(enter esc eof down-space-enter pgdn-pgdn-space-up-space-enter space-esc unknown-enter)
keys_format() {
  case "$1" in
    enter) printf '%s' '\r' ;;
    esc) printf '%s' '\x1b' ;;
    eof) printf '%s' '' ;;
    down-space-enter) printf '%s' '\0P \r' ;;
    pgdn-pgdn-space-up-space-enter) printf '%s' '\0Q\0Q \0H \r' ;;
    space-esc) printf '%s' ' \x1b' ;;
    unknown-enter) printf '%s' 'xq\t\0G\r' ;;
    *) echo "unknown key script $1" >&2; return 1 ;;
  esac
}
# shellcheck disable=SC2059
keys_for() { printf "$(keys_format "$1")"; }

# --- Cases: id, label, input file (- for none), key script, mode of the copy, arguments. ---
# @RUN@ in an argument stands for the case's run folder.

cases=$work/cases
: >"$cases"
id=0
add_case() {
  printf '%05d\t%s\t%s\t%s\t%s\t%s\n' "$id" "$1" "$2" "$3" "$4" "$5" >>"$cases"
  id=$((id + 1))
}
# The hostile files are copied with varying permission bits, which a rewrite keeps; the mode goes
# with the seed, whatever else is run.
modes=(644 600 640 664 444 755)
for entry in "${inputs[@]}"; do
  label=${entry%%$'\t'*}
  file=${entry#*$'\t'}
  mode=644
  [[ $label == make_hostile* ]] && mode=${modes[${label#make_hostile } % ${#modes[@]}]}
  for script in "${scripts[@]}"; do add_case "$label" "$file" "$script" "$mode" "scen.ini"; done
done
for f in "${corpus[@]}"; do
  add_case "corpus ${f##*/}, named without .ini" "$f" enter 644 "scen"
  add_case "corpus ${f##*/}, named by its absolute path" "$f" down-space-enter 644 "@RUN@/scen.ini"
done
add_case "no argument" "${corpus[0]}" enter 644 ""
add_case "two arguments" "${corpus[0]}" enter 644 "scen.ini scen.ini"
add_case "missing file" "${corpus[0]}" enter 644 "absent.ini"
add_case "missing file, named without .ini" - enter 644 "absent"
if (( version )); then add_case "--version" - eof 644 "--version"; fi
if (( help )); then add_case "--help" - eof 644 "--help"; fi

# --- One case: both binaries in the same folder, then the comparison. ---

# The temporary name of a rewrite ends in six random characters.
mask() { LC_ALL=C sed -E 's/\.fortix-[A-Za-z0-9]{6}/.fortix-XXXXXX/g'; }

# type, permission bits, size and checksum of every file left, by masked name.
manifest() {
  (cd "$1" && find . -mindepth 1 -printf '%P\t%y\t%m\t%s\n' | LC_ALL=C sort | while IFS=$'\t' read -r name type perm size; do
    sum=-
    [[ $type == f ]] && sum=$(sha256sum <"$name" | cut -c1-16)
    (( FORTIX_DIFF_MODES )) || perm=-
    printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$(printf '%s' "$name" | mask)" "$type" "$perm" "$size" "$sum" "$name"
  done | LC_ALL=C sort -t $'\t' -k1,5)
}

hexdump_window() {  # FILE OFFSET: 256 bytes from a little before OFFSET
  local from=$(($2 > 64 ? $2 - 64 : 0))
  if command -v xxd >/dev/null; then xxd -s "$from" -l 256 "$1"; else od -A d -t x1z -v -j "$from" -N 256 "$1"; fi
}

# Where two files first differ, and the bytes around it.
byte_diff() {  # OLD_FILE NEW_FILE
  local first at
  first=$(cmp -- "$1" "$2" 2>&1 | head -n 1) || true
  echo "    first difference: ${first#* differ: }"
  at=$(sed -nE 's/.* differ: (byte|char) ([0-9]+).*/\2/p; s/.*EOF on .* after (byte|char) ([0-9]+).*/\2/p' <<<"$first")
  [[ -n $at ]] || at=1
  diff <(hexdump_window "$1" $((at - 1))) <(hexdump_window "$2" $((at - 1))) | head -n 16 | sed 's/^/    /' || true
}

# Exit 1 with nothing said: the program never ran.
unstarted() {  # TAG
  [[ $(<"$c/$1.rc") == 1 && ! -s $c/$1.stdout && ! -s $c/$1.stderr ]]
}

run_one() {  # BINARY TAG
  local bin=$1 tag=$2 arg
  local -a argv=()
  rm -rf "$c/run"
  mkdir "$c/run"
  if [[ $input != - ]]; then
    cp "$input" "$c/run/scen.ini"
    chmod "$mode" "$c/run/scen.ini"
  fi
  for arg in $args; do argv+=("${arg//@RUN@/$c/run}"); done
  set +e
  (cd "$c/run" && keys_for "$script" | env -i PATH=/usr/bin:/bin TERM=dumb \
     timeout -k 5 "$limit" "$bin" "${argv[@]}" >"$c/$tag.stdout" 2>"$c/$tag.stderr")
  echo $? >"$c/$tag.rc"
  set -e
  rm -rf "$c/$tag.files"
  mv "$c/run" "$c/$tag.files"
}

run_case() {
  set -euo pipefail
  umask 022
  local id label
  IFS=$'\t' read -r id label input script mode args <<<"$1"
  c=$work/c/$id
  mkdir "$c"
  run_one "$OLD" old
  run_one "$NEW" new
  local again=0
  while (( again < FORTIX_DIFF_RETRIES )) && unstarted new && ! unstarted old; do
    again=$((again + 1))
    run_one "$NEW" new
  done
  echo "$again" >"$c/started-again"

  local report=$c/report old_rc new_rc f
  old_rc=$(<"$c/old.rc")
  new_rc=$(<"$c/new.rc")
  : >"$report"
  [[ $old_rc == "$new_rc" ]] || echo "  exit code: old $old_rc, new $new_rc" >>"$report"
  for f in stdout stderr; do
    if grep -aq '\.fortix-' "$c/old.$f" "$c/new.$f"; then
      mask <"$c/old.$f" >"$c/old.$f.masked"
      mask <"$c/new.$f" >"$c/new.$f.masked"
      f=$f.masked
    fi
    if ! cmp -s "$c/old.$f" "$c/new.$f"; then
      {
        echo "  $f differs:"
        diff -a "$c/old.$f" "$c/new.$f" | head -n 12 | sed 's/^/    /' || true
        byte_diff "$c/old.$f" "$c/new.$f"
      } >>"$report"
    fi
  done
  manifest "$c/old.files" >"$c/old.manifest"
  manifest "$c/new.files" >"$c/new.manifest"
  # Names, types, modes and sizes first; then the bytes of every file both have.
  if ! diff <(cut -f1-4 "$c/old.manifest") <(cut -f1-4 "$c/new.manifest") >"$c/files.diff"; then
    {
      echo "  files differ (name, type, mode, size):"
      head -n 12 "$c/files.diff" | sed 's/^/    /'
    } >>"$report"
  fi
  local name type oldname newname
  while IFS=$'\t' read -r name type _ _ _ oldname; do
    [[ $type == f ]] || continue
    newname=$(awk -F'\t' -v n="$name" '$1 == n { print $6; exit }' "$c/new.manifest")
    [[ -n $newname ]] || continue
    if ! cmp -s "$c/old.files/$oldname" "$c/new.files/$newname"; then
      {
        echo "  file $name differs:"
        byte_diff "$c/old.files/$oldname" "$c/new.files/$newname"
      } >>"$report"
    fi
  done <"$c/old.manifest"

  local timed_out=0
  [[ $old_rc == 124 || $old_rc == 137 || $new_rc == 124 || $new_rc == 137 ]] && timed_out=1
  if [[ -s $report ]]; then
    echo diff >"$c/status"
  else
    echo "same $old_rc $timed_out" >"$c/status"
    # Kept only when one side timed out, to look at; the rest would fill the disk.
    [[ $timed_out -eq 1 ]] || rm -rf "$c/old.files" "$c/new.files" "$c"/*.stdout "$c"/*.stderr "$c"/*.masked "$c"/*.manifest
  fi
}

FORTIX_DIFF_MODES=$compare_modes
FORTIX_DIFF_RETRIES=$retries
export OLD NEW work limit FORTIX_DIFF_MODES FORTIX_DIFF_RETRIES
export -f run_case run_one unstarted keys_format keys_for mask manifest hexdump_window byte_diff

start=$EPOCHREALTIME
# The large generated inputs come first in the list, so they do not trail at the end.
# A case that fails to finish has no status file and is reported below.
# shellcheck disable=SC2016
xargs -d '\n' -P "$jobs" -n 1 bash -c 'run_case "$1"' _ <"$cases" || true
elapsed=$(awk -v s="$start" -v e="$EPOCHREALTIME" 'BEGIN { printf "%.1f", e - s }')

# --- Report, in the order of the cases. ---

# The first differences in full on the terminal, every one in the file.
shown=10
differences=$work/differences.txt
: >"$differences"
runs=0
differ=0
timeouts=0
started_again=0
declare -A codes=()
while IFS=$'\t' read -r id label input script mode args; do
  c=$work/c/$id
  runs=$((runs + 1))
  [[ -s $c/started-again ]] && started_again=$((started_again + $(<"$c/started-again")))
  if [[ -s $c/status ]]; then
    read -r state rc timed_out <"$c/status"
  else
    state=unfinished
  fi
  if [[ $state == same ]]; then
    codes[$rc]=$((${codes[$rc]:-0} + 1))
    if [[ $timed_out -eq 1 ]]; then
      timeouts=$((timeouts + 1))
      echo "timed out in both (${limit} s): $label, keys $script; kept in $c"
    fi
    continue
  fi
  differ=$((differ + 1))
  block=$(
    echo "DIFFERENT: $label, keys $script, arguments: ${args:-none}"
    if [[ $state == diff ]]; then cat "$c/report"; else echo "  the case did not finish"; fi
    again="printf '$(keys_format "$script")' | BINARY ${args//@RUN@/\$PWD}"
    [[ $input == - ]] || again="cp $input scen.ini; chmod $mode scen.ini; $again"
    echo "  again, in an empty folder: $again"
    echo "  kept in $c"
  )
  echo "$block" >>"$differences"
  [[ $differ -gt $shown ]] || echo "$block"
done <"$cases"

summary=""
for rc in $(printf '%s\n' "${!codes[@]}" | sort -n); do summary+="${summary:+, }exit $rc: ${codes[$rc]}"; done
echo "Inputs: ${#inputs[@]} (sizes $sizes; ${#corpus[@]} from the corpus; $hostile hostile, seed $seed); ${#scripts[@]} key scripts"
[[ -n $summary ]] && echo "Identical runs by exit code: $summary"
(( started_again == 0 )) || echo "$started_again run(s) of $NEW started again: exit 1 with no output, not started"
if [[ $differ -eq 0 ]]; then
  late=""
  [[ $timeouts -eq 0 ]] || late=", $timeouts of them timed out on both sides"
  echo "$runs runs, all identical ($elapsed s$late)"
  [[ $timeouts -eq 0 ]] || keep=1
  exit 0
fi
keep=1
[[ $differ -le $shown ]] || echo "... and $((differ - shown)) more: all $differ in $differences"
echo "$runs runs, $differ different ($elapsed s); cases kept in $work"
exit 1
