#!/usr/bin/env bash
# Configures and builds one build folder with Ninja, on at most PVIMAGE_JOBS
# jobs (scripts/jobs.sh). PVIMAGE_TARGETS, when set, names the targets to
# build instead of all of them.
# Usage: [PVIMAGE_TARGETS="pvimage pvimage_tool"] scripts/build.sh BUILD_DIR [cmake-option...]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/jobs.sh"
dir=${1:?usage: build.sh BUILD_DIR [cmake-option...]}
shift
cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null
targets=()
for target in ${PVIMAGE_TARGETS:-}; do targets+=(--target "$target"); done
cmake --build "$dir" --parallel "$pvimage_jobs" "${targets[@]}"
