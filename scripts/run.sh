#!/usr/bin/env bash
# Installs what is missing, builds Fortix and runs it: scripts/run.sh scen.ini
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/install-deps.sh"

# The build says one line, and its whole output only when it fails: a first build takes a
# while, and Fortix's own output should not come after pages of compiler lines.
log=$(mktemp "${TMPDIR:-/tmp}/fortix-build.XXXXXX")
echo "Building Fortix in $root/build ..." >&2
build() {
  # A build folder that scripts/test.sh already set up is reused as it is.
  if [[ ! -f "$root/build/CMakeCache.txt" ]]; then
    cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DFORTIX_TESTS=OFF || return
  fi
  cmake --build "$root/build" --target fortix
}
status=0
build >"$log" 2>&1 || status=$?
if (( status != 0 )); then
  cat "$log" >&2
  rm -f "$log"
  echo "run.sh: the build failed (exit $status)" >&2
  exit "$status"
fi
rm -f "$log"
exec "$root/build/fortix" "$@"
