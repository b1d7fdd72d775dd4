#!/usr/bin/env bash
# The main job: builds the library and the pvimage tool, makes a sample image
# and runs the tool on it.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/deps.sh"
"$root/scripts/build.sh" "$root/build/release"

out="$root/build/sample"
mkdir -p "$out"
"$root/build/release/tools/pvimage_sample" "$out/sample.bmp"
"$root/build/release/tools/pvimage" info "$out/sample.bmp"
