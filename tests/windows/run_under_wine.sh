#!/usr/bin/env bash
# Runs a Windows test program under Wine; ctest uses it as the emulator of the
# Windows cross build.
# Usage: run_under_wine.sh PROGRAM.exe [argument...]
#        run_under_wine.sh --loader PROGRAM.exe   prints the Wine loader it uses
#
# A 64-bit program runs on Debian's 64-bit loader itself: `wine` would start
# the 32-bit one, which then starts the other, and a signal sent to the
# process it started would not reach the program.
#
# Wine 8 now and then crashes (SIGSEGV in its own thread teardown) while a
# process exits that has started GoogleTest's thread-local watcher thread,
# which SCOPED_TRACE does. Such a run has already printed GoogleTest's
# "[  PASSED  ]" line. Only that case is run again, at most twice; any other
# failure or crash is reported as it is.
#
# Under load, Wine also now and then ends a process it was starting with
# status 1 before the program prints a byte (about once in a thousand starts
# of a parallel suite). The tests' programs always say something when they
# fail (GoogleTest its banner, the tool its reason), so a run that fails
# without a byte on either stream is started again, at most twice.
set -uo pipefail
loader_of() {
  local header machine
  # The PE header's place is at byte 60; its machine field follows "PE\0\0".
  header=$(od -An -tu4 -j60 -N4 "$1" | tr -d ' ')
  machine=$(od -An -tx2 -j$((header + 4)) -N2 "$1" | tr -d ' ')
  if [ "$machine" = 8664 ]; then echo /usr/lib/wine/wine64; else echo wine; fi
}
if [ "${1:-}" = --loader ]; then
  loader_of "$2"
  exit
fi
wine=$(loader_of "$1")
output=$(mktemp)
errors=$(mktemp)
trap 'rm -f "$output" "$errors"' EXIT
for attempt in 1 2 3; do
  "$wine" "$@" >"$output" 2>"$errors"
  status=$?
  if [ "$status" -eq 139 ] && [ "$attempt" -lt 3 ] &&
     grep -q '^\[  PASSED  \]' "$output" && ! grep -q '^\[  FAILED  \]' "$output"; then
    echo "run_under_wine.sh: Wine crashed at exit after the tests passed; running again" >&2
    continue
  fi
  if [ "$status" -ne 0 ] && [ "$attempt" -lt 3 ] && [ ! -s "$output" ] && [ ! -s "$errors" ]; then
    continue
  fi
  break
done
cat "$output"
cat "$errors" >&2
exit "$status"
