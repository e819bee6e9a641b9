#!/usr/bin/env bash
# Installs what is missing, builds Fortix and runs every test: scripts/test.sh
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=${FORTIX_JOBS:-$(nproc 2>/dev/null || echo 2)}
export FORTIX_ROOT="$root" FORTIX_JOBS="$jobs"
"$root/scripts/install-deps.sh" --tests

echo "== unit and end-to-end tests"
# The benchmarks are built too (not run), so that a change of an interface cannot leave them behind.
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFORTIX_TESTS=ON \
  -DFORTIX_BENCHMARKS=ON >/dev/null
cmake --build "$root/build"
ctest --test-dir "$root/build" --output-on-failure -j "$jobs"

# Further suites (real terminal, sanitizers, fuzzing), each a script of its own, in order.
for step in "$root"/scripts/test.d/*.sh; do
  [[ -e "$step" ]] || continue
  echo "== $(basename "$step" .sh)"
  bash "$step"
done
echo "== all tests passed"
