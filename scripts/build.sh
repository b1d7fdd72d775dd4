#!/usr/bin/env bash
# Configures and builds one build folder with Ninja.
# Usage: scripts/build.sh BUILD_DIR [cmake-option...]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
dir=${1:?usage: build.sh BUILD_DIR [cmake-option...]}
shift
cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null
# CMAKE_BUILD_PARALLEL_LEVEL caps the jobs (cmake ignores it once --parallel is given).
cmake --build "$dir" --parallel ${CMAKE_BUILD_PARALLEL_LEVEL:+"$CMAKE_BUILD_PARALLEL_LEVEL"}
