#!/usr/bin/env bash
# The CI form of the fuzzing: replays every seed (the shared corpus when
# present and the images made in code) through each target's plain replay
# program, then runs each libFuzzer target for a short fixed time from those
# seeds. Fails on any crash, leak, sanitizer report, timeout or huge allocation.
# Usage: scripts/fuzz-replay.sh [SECONDS-PER-TARGET]   (default 45)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-45}
export PVIMAGE_FUZZ_OUT=${PVIMAGE_FUZZ_OUT:-$root/build/fuzz-ci}
rm -rf "$PVIMAGE_FUZZ_OUT"

"$root/scripts/fuzz.sh" --prepare

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
for replay in "${PVIMAGE_FUZZ_BUILD:-$root/build/fuzz}"/fuzz/pvfuzz_*_replay; do
  name=$(basename "$replay")
  target=${name#pvfuzz_}
  target=${target%_replay}
  "$replay" "$PVIMAGE_FUZZ_OUT/seeds/$target"
done

"$root/scripts/fuzz.sh" "$seconds" 1
