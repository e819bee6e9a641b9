#!/usr/bin/env bash
# Installs what is missing, builds Fortix and runs it: scripts/run.sh scen.ini
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DFORTIX_TESTS=OFF >/dev/null
cmake --build "$root/build" --target fortix >/dev/null
exec "$root/build/fortix" "$@"
