#!/usr/bin/env bash
# Measures how batch conversion scales with worker threads: converts the same
# folder of generated images with --jobs 1, 2, 4, ... up to the core count
# (or PVIMAGE_JOBS) and prints files per second for each.
# Usage: scripts/batch-convert.sh [FILES [EXT [WxH]]]   (defaults: 400 files, png, 640x480)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
count=${1:-400}
extension=${2:-png}
size=${3:-640x480}
"$root/scripts/deps.sh"
"$root/scripts/build.sh" "$root/build/release" >/dev/null
tool="$root/build/release/tools/pvimage"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$root/build/release/tools/pvimage_sample" "$work/sample.bmp" "$size"
mkdir "$work/in"
for i in $(seq -w 1 "$count"); do cp "$work/sample.bmp" "$work/in/image$i.bmp"; done

source "$root/scripts/jobs.sh"
cores=$pvimage_jobs
printf 'converting %d BMP files (%s) to .%s with up to %d jobs\n' "$count" "$size" "$extension" "$cores"
# One run first, so that every measured run finds the files in the page cache.
"$tool" convert --to "$extension" "$work/in" "$work/out" >/dev/null
printf '%6s %10s %12s %8s\n' jobs seconds files/s speedup
base=""
jobs=1
while :; do
  rm -rf "$work/out"
  start=$(date +%s.%N)
  "$tool" convert --to "$extension" --jobs "$jobs" "$work/in" "$work/out" >/dev/null
  end=$(date +%s.%N)
  seconds=$(awk "BEGIN { print $end - $start }")
  rate=$(awk "BEGIN { print $count / $seconds }")
  [ -n "$base" ] || base=$rate
  printf '%6d %10.3f %12.1f %7.2fx\n' "$jobs" "$seconds" "$rate" "$(awk "BEGIN { print $rate / $base }")"
  [ "$jobs" -ge "$cores" ] && break
  jobs=$((jobs * 2 > cores ? cores : jobs * 2))
done
