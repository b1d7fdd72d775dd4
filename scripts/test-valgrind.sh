#!/usr/bin/env bash
# Runs the GoogleTest suites (the library's and the host library's) once
# under valgrind's memcheck, on the normal build:
# any memory error or definite leak fails the run.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/deps.sh" valgrind
"$root/scripts/build.sh" "$root/build/release"
# libjpeg-turbo's SIMD upsampling for 4:4:0 and 4:1:0 chroma reads the
# uninitialised padding of its own row buffers a whole vector at a time, which
# memcheck reports as output made from uninitialised memory; with the plain C
# routines the same files are clean, so the run uses those.
for suite in tests/pvimage_tests tests/host/pvimage_host_tests; do
  JSIMD_FORCENONE=1 valgrind --error-exitcode=1 --errors-for-leak-kinds=definite --leak-check=full --quiet \
    "$root/build/release/$suite" --gtest_brief=1
done
