#!/usr/bin/env bash
# Installs what is missing, builds Fortix and runs it: scripts/run.sh scen.ini
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/install-deps.sh"
# A build folder that scripts/test.sh already set up is reused as it is.
if [[ ! -f "$root/build/CMakeCache.txt" ]]; then
  cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFORTIX_TESTS=OFF >/dev/null
fi
cmake --build "$root/build" --target fortix >/dev/null
exec "$root/build/fortix" "$@"
