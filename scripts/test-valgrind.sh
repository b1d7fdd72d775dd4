#!/usr/bin/env bash
# Runs the whole suite once under valgrind's memcheck, on the normal build:
# any memory error or definite leak fails the run.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/deps.sh" valgrind
"$root/scripts/build.sh" "$root/build/release"
valgrind --error-exitcode=1 --errors-for-leak-kinds=definite --leak-check=full --quiet \
  "$root/build/release/tests/pvimage_tests" --gtest_brief=1
