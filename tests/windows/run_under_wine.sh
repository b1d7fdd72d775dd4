#!/usr/bin/env bash
# Runs a Windows test program under Wine; ctest uses it as the emulator of the
# Windows cross build. Usage: run_under_wine.sh PROGRAM.exe [argument...]
#
# Wine 8 now and then crashes (SIGSEGV in its own thread teardown) while a
# process exits that has started GoogleTest's thread-local watcher thread,
# which SCOPED_TRACE does. Such a run has already printed GoogleTest's
# "[  PASSED  ]" line. Only that case is run again, at most twice; any other
# failure or crash is reported as it is.
set -uo pipefail
output=$(mktemp)
errors=$(mktemp)
trap 'rm -f "$output" "$errors"' EXIT
for attempt in 1 2 3; do
  wine "$@" >"$output" 2>"$errors"
  status=$?
  if [ "$status" -eq 139 ] && [ "$attempt" -lt 3 ] &&
     grep -q '^\[  PASSED  \]' "$output" && ! grep -q '^\[  FAILED  \]' "$output"; then
    echo "run_under_wine.sh: Wine crashed at exit after the tests passed; running again" >&2
    continue
  fi
  break
done
cat "$output"
cat "$errors" >&2
exit "$status"
