# shellcheck shell=bash
# Sourced by the scripts: how many jobs a build, a test run or an analysis
# runs at once. PVIMAGE_JOBS sets it, else CMAKE_BUILD_PARALLEL_LEVEL, else
# one per core. It is exported as CMAKE_BUILD_PARALLEL_LEVEL and
# CTEST_PARALLEL_LEVEL, so that every `cmake --build` and `ctest` a script
# starts keeps to it, the dependencies' builds included.
pvimage_jobs=${PVIMAGE_JOBS:-${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}}
if ! [[ $pvimage_jobs =~ ^[1-9][0-9]*$ ]]; then
  echo "PVIMAGE_JOBS (or CMAKE_BUILD_PARALLEL_LEVEL) wants a whole number of jobs, not '$pvimage_jobs'" >&2
  exit 2
fi
export CMAKE_BUILD_PARALLEL_LEVEL=$pvimage_jobs CTEST_PARALLEL_LEVEL=$pvimage_jobs
