#!/usr/bin/env bash
# The batch on Dask against the tool's own batch: files per second for the
# tool with --jobs N and for pvimage.dask.convert on N local worker
# processes, on the same JPEGs converted to BMP. Builds the release tree
# with the Python module first.
# Usage: scripts/bench-dask.sh [--files 500] [--runs 3] [--workdir DIR]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/deps.sh"
cmake -S "$root" -B "$root/build/release" -G Ninja -DPython3_EXECUTABLE=/usr/bin/python3 >/dev/null
cmake --build "$root/build/release" --parallel "${PVIMAGE_BUILD_JOBS:-4}"
PYTHONPATH="$root/build/release/python" PYTHONDONTWRITEBYTECODE=1 \
  /usr/bin/python3 "$root/bench/dask_bench.py" "$root/build/release/tools/pvimage" "$@"
