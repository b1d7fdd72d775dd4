#!/usr/bin/env bash
# Builds the suite and the tool with ThreadSanitizer and runs the tests that
# decode, encode and play images on several threads at once, the host
# library's suite and the tool's batches; any data race fails the run.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/deps.sh"
"$root/scripts/build.sh" "$root/build/tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPVIMAGE_SANITIZE_THREAD=ON \
  -DPVIMAGE_BUILD_TOOLS=ON -DPVIMAGE_BUILD_PYTHON=OFF
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
"$root/build/tsan/tests/pvimage_tests" --gtest_filter='Threads.*'
# The host library's suite (the batch's memory gate, the temporary files'
# table, the folder races) and the tool's batches, whose workers share the
# plan, the gate and the warnings. The memory-limit section is left out:
# ThreadSanitizer cannot start under an address-space limit.
"$root/build/tsan/tests/host/pvimage_host_tests" --gtest_brief=1
ctest --test-dir "$root/build/tsan" -R '^Tool\.batches$' --output-on-failure
