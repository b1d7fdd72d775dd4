#!/usr/bin/env bash
# Builds and runs the playback soaks: a million pvUpdateAnim calls at random
# times (with rewinds) and a million at a steady pace, on a looping GIF, with
# the memory in use at the start and at the end.
# Usage: scripts/soak.sh [FILE.gif|- [CALLS]]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/deps.sh"
"$root/scripts/build.sh" "$root/build/release"
file=${1:--}
calls=${2:-1000000}
"$root/build/release/bench/gif_random_soak" "$file" "$calls"
if [ "$file" = "-" ]; then
  "$root/build/release/bench/gif_soak" "$calls"
else
  "$root/build/release/bench/gif_soak" "$calls" "$file"
fi
