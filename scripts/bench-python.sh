#!/usr/bin/env bash
# The Python module against Pillow and OpenCV on the same files and machine,
# in one run (bench/python_bench.py): JPEG and PNG decode to RGBA from bytes
# beside the C decode, 8-thread scaling on 64 PNGs of 4096 x 4096, the peak
# memory of iterating a long GIF, and decodes to RGBA and RGB from bytes and
# paths on 1 and 8 threads and JPEG writing beside Pillow and OpenCV
# (bench/python_peers.py). Builds the release tree first; prints Markdown.
# A benchmark, not a test: the figures depend on the machine and its load.
# Usage: scripts/bench-python.sh [SECTION...]   (c, scaling, gif, peers; default all)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/deps.sh" python3-pil python3-opencv
build=$root/build/release
"$root/scripts/build.sh" "$build"
[ -d "$build/python/pvimage" ] || { echo "bench-python: no Python module in $build" >&2; exit 1; }
PYTHONPATH="$build/python" PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 "$root/bench/python_bench.py" \
  "$build/bench/decode_time" "$@"
