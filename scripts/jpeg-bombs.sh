#!/usr/bin/env bash
# Builds the release tree and prints the time and memory of the JPEG header
# read and frame request on crafted files and large photos (see
# bench/jpeg_bombs.cpp), or with --scan-costs what libjpeg spends on a block
# of each kind of scan, pinned to one core when taskset is there.
# Usage: scripts/jpeg-bombs.sh [NAME...]   (default: every file)
#        scripts/jpeg-bombs.sh --scan-costs
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/deps.sh"
"$root/scripts/build.sh" "$root/build/release" >/dev/null
pin=()
command -v taskset >/dev/null && pin=(taskset -c "${PVIMAGE_BENCH_CPU:-$(($(nproc) - 1))}")
"${pin[@]}" "$root/build/release/bench/jpeg_bombs" "$@"
