#!/usr/bin/env bash
# Static analysis: clang-tidy (checks in .clang-tidy) over the library, the
# host library, the tools and the Python module, cppcheck over the same
# sources. Exits non-zero on any finding.
# Usage: scripts/lint.sh            clang-tidy and cppcheck
#        scripts/lint.sh --format   only check the formatting against .clang-format
#        scripts/lint.sh --all      all three
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

analyse=1
format=0
case "${1:-}" in
  "") ;;
  --format) analyse=0; format=1 ;;
  --all) format=1 ;;
  *) echo "usage: scripts/lint.sh [--format|--all]" >&2; exit 2 ;;
esac

"$root/scripts/deps.sh" clang-tidy cppcheck clang-format

source "$root/scripts/jobs.sh"
jobs=$pvimage_jobs
status=0

if [ "$analyse" -eq 1 ]; then
  echo "== clang-tidy"
  # Configuring is enough: clang-tidy reads the compile commands, nothing is built.
  dir="$root/build/lint"
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DPVIMAGE_BUILD_TESTS=OFF >/dev/null
  # run-clang-tidy also prints its command lines and counts; show each
  # diagnostic once (a header's finding repeats in every file that includes it).
  if ! run-clang-tidy -p "$dir" -j "$jobs" -quiet "^$root/(src|host|tools|python/src)/.*\.cpp$" \
      > "$dir/clang-tidy.log" 2>&1; then
    sed 's/\x1b\[[0-9;]*m//g' "$dir/clang-tidy.log" | awk '
      /^[^ ]+:[0-9]+:[0-9]+: (warning|error): / { keep = !seen[$0]++ }
      /^clang-tidy|^[0-9]+ (warning|error)s? .*generated/ { keep = 0; next }
      keep'
    echo "clang-tidy failed; the whole log is in $dir/clang-tidy.log" >&2
    status=1
  fi

  echo "== cppcheck"
  # missingIncludeSystem: the system headers are deliberately not on the
  # include path; cppcheck knows the standard library through its own config.
  if ! cppcheck --quiet --std=c++17 --language=c++ -j "$jobs" \
      --enable=warning,performance,portability --error-exitcode=1 --inline-suppr \
      --suppress=missingIncludeSystem \
      -I "$root/include" -I "$root/src" -I "$root/host" -I "$root/python/src" \
      "$root/src" "$root/host" "$root/tools" "$root/python/src"; then
    status=1
  fi
fi

if [ "$format" -eq 1 ]; then
  echo "== clang-format"
  cd "$root"
  if ! git ls-files -z '*.c' '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror; then
    status=1
  fi
fi

[ "$status" -eq 0 ] && echo "lint: clean"
exit "$status"
