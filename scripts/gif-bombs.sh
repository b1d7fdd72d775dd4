#!/usr/bin/env bash
# Builds the release tree and prints the time and memory of GIF loads and
# frame requests that pass over thousands of damaged frames (see
# bench/gif_bombs.cpp), pinned to one core when taskset is there.
# Usage: scripts/gif-bombs.sh [NAME...]   (default: every request)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/deps.sh"
"$root/scripts/build.sh" "$root/build/release" >/dev/null
pin=()
command -v taskset >/dev/null && pin=(taskset -c "${PVIMAGE_BENCH_CPU:-$(($(nproc) - 1))}")
"${pin[@]}" "$root/build/release/bench/gif_bombs" "$@"
