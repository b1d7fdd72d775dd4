#!/usr/bin/env bash
# Builds and runs the playback soak: a million pvUpdateAnim calls at random
# times on a looping GIF, with the memory in use at the start and at the end.
# Usage: scripts/soak.sh [FILE.gif|- [CALLS]]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/deps.sh"
"$root/scripts/build.sh" "$root/build/bench" -DCMAKE_BUILD_TYPE=Release -DPVIMAGE_BUILD_BENCH=ON \
  -DPVIMAGE_BUILD_TOOLS=OFF
"$root/build/bench/bench/pvimage_gif_soak" "$@"
