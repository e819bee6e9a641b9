#!/usr/bin/env bash
# The POSIX build as a system without Linux's own calls would have it (FORTIX_PORTABLE_POSIX):
# the no-replace rename by link and unlink, no write-out hint, no populate; and the text scanners
# without vector instructions (FORTIX_GENERIC_SCAN), whose file is otherwise never built on x86-64.
# A Release build and every test of the first stage against it.
set -euo pipefail
root=${FORTIX_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
jobs=${FORTIX_JOBS:-$(nproc 2>/dev/null || echo 2)}
build="$root/build-portable"

log=$(mktemp "${TMPDIR:-/tmp}/fortix-portable-build.XXXXXX")
trap 'rm -f "$log"' EXIT
# The build's output only when it fails: GCC's Release warnings from the standard library's
# headers are no news.
if ! { cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DFORTIX_TESTS=ON \
         -DFORTIX_PORTABLE_POSIX=ON -DFORTIX_GENERIC_SCAN=ON && cmake --build "$build"; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "portable-posix: the build failed" >&2
  exit 1
fi
# Linux's own calls by name are not in the binary (renameat2, a system call with no wrapper,
# is seen by the tests: the rename answers ENOSYS).
if nm -u "$build/fortix" | grep -Ew 'sync_file_range|madvise'; then
  echo "portable-posix: the portable build still uses calls of Linux's own" >&2
  exit 1
fi
# The scanners are the generic ones: the SSE2 file is not in the build.
if ninja -C "$build" -t targets all | grep -q 'text_scan_sse2'; then
  echo "portable-posix: the portable build still scans text with SSE2" >&2
  exit 1
fi
ctest --test-dir "$build" --output-on-failure -j "$jobs"
