#!/usr/bin/env bash
# Configures and builds one build folder with Ninja.
# Usage: scripts/build.sh BUILD_DIR [cmake-option...]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
dir=${1:?usage: build.sh BUILD_DIR [cmake-option...]}
shift
cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null
cmake --build "$dir" --parallel
