#!/usr/bin/env bash
# Builds the suite with ThreadSanitizer and runs the tests that decode, encode
# and play images on several threads at once; any data race fails the run.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/deps.sh"
"$root/scripts/build.sh" "$root/build/tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPVIMAGE_SANITIZE_THREAD=ON \
  -DPVIMAGE_BUILD_TOOLS=OFF -DPVIMAGE_BUILD_PYTHON=OFF
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  "$root/build/tsan/tests/pvimage_tests" --gtest_filter='Threads.*'
