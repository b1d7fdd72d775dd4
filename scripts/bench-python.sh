#!/usr/bin/env bash
# The Python module against Pillow on the same files and machine, in one run
# (bench/python_bench.py): JPEG and PNG decode to RGBA from bytes beside the
# C decode, 8-thread scaling on 64 PNGs of 4096 x 4096, and the peak memory
# of iterating a long GIF. Builds the release tree first; prints Markdown.
# A benchmark, not a test: the figures depend on the machine and its load.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/deps.sh" python3-pil
build=$root/build/release
"$root/scripts/build.sh" "$build"
[ -d "$build/python/pvimage" ] || { echo "bench-python: no Python module in $build" >&2; exit 1; }
PYTHONPATH="$build/python" PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 "$root/bench/python_bench.py" \
  "$build/bench/decode_time"
