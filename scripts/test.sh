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

# run_python_tests BUILD_DIR: the Python module's pytest suite, with Debian's
# interpreter (the one the module is built for), against the build folder.
run_python_tests() {
  local status=0
  if [ ! -d "$1/python/pvimage" ]; then
    echo "no Python module in $1 (python3-dev, pybind11-dev or python3-numpy missing): its tests did not run"
    return 1
  fi
  PYTHONPATH="$1/python" PYTHONDONTWRITEBYTECODE=1 PVIMAGE_CORPUS="$corpus" PVIMAGE_TOOL="$1/tools/pvimage" \
    /usr/bin/python3 -m pytest -q -p no:cacheprovider -rs "$root/python/tests" || status=$?
  # pytest exits 5 when it collected nothing: the suite is missing, not passed.
  [ "$status" -eq 5 ] && echo "pytest collected no tests from $root/python/tests"
  return "$status"
}

echo "== normal build"
"$root/scripts/build.sh" "$root/build/release"
run_suite "$root/build/release"
echo "== Python module"
run_python_tests "$root/build/release"

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build"
"$root/scripts/build.sh" "$root/build/sanitize" -DCMAKE_BUILD_TYPE=Debug -DPVIMAGE_SANITIZE=ON
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1 \
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  run_suite "$root/build/sanitize"
