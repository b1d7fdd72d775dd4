#!/usr/bin/env bash
# Builds the library and runs the whole suite twice: a normal build and a
# build with AddressSanitizer and UndefinedBehaviorSanitizer. Tests that read
# the shared corpus ($PVIMAGE_CORPUS, else ../shared/corpus beside the source
# tree) skip when it is absent; each run ends with how many tests skipped.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/deps.sh"

source "$root/scripts/jobs.sh"
jobs=$pvimage_jobs
corpus=${PVIMAGE_CORPUS:-$root/../shared/corpus}

# run_suite BUILD_DIR: ctest over the build, then one line on the skipped tests.
run_suite() {
  local log="$1/Testing/ctest-output.log" skipped
  mkdir -p "$1/Testing"
  ctest --test-dir "$1" --output-on-failure --parallel "$jobs" 2>&1 | tee "$log"
  skipped=$(awk '/^The following tests did not run:/ { listed = 1; next }
                 listed && /\(Skipped\)$/ { n++ } END { print n + 0 }' "$log")
  [ "$skipped" -eq 0 ] && return
  if [ -d "$corpus" ]; then
    echo "$skipped tests skipped (listed above)"
  else
    echo "$skipped tests skipped (listed above): the shared corpus was not found at $corpus; set PVIMAGE_CORPUS"
  fi
}

echo "== normal build"
"$root/scripts/build.sh" "$root/build/release"
run_suite "$root/build/release"

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build"
"$root/scripts/build.sh" "$root/build/sanitize" -DCMAKE_BUILD_TYPE=Debug -DPVIMAGE_SANITIZE=ON
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1 \
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  run_suite "$root/build/sanitize"
