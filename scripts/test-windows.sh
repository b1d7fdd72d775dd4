#!/usr/bin/env bash
# Cross-builds the library as one self-contained 32-bit Windows DLL with
# mingw-w64, and the pvimage tool beside it as pvimage.exe, runs the whole
# test suite under Wine, headless (the tool's test scripts included), then
# packages the build (scripts/package-windows.sh) and tests the zip as a user
# would (tests/windows/zip_test.sh).
#
# The build (scripts/windows-build.sh) installs what it needs, adds the i386
# architecture and, when there are none, deb-src entries, and builds the
# static dependencies from Debian's source packages once, in BUILD_DIR/deps.
# Usage: scripts/test-windows.sh [BUILD_DIR]   (default build/windows)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
dir=${1:-$root/build/windows}
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
# shellcheck source=scripts/windows-build.sh
source "$root/scripts/windows-build.sh"

for program in pvimage.dll pvimage.exe; do
  echo "$program imports:" $($host-objdump -p "$dir/pvimage/bin/$program" | awk '/DLL Name:/ { print $3 }')
done

# --- Wine -------------------------------------------------------------------------
# A 32-bit prefix of our own. The server is started and the prefix booted
# before ctest, with all output sent away: a server started by the first test
# would hold ctest's output pipe open and ctest would wait for it.
export WINEPREFIX=$dir/wine WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$WINEPREFIX"
# -p fails when a server for this prefix runs already, which is as good.
wineserver -p >/dev/null 2>&1 </dev/null || true
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
wineboot -i >/dev/null 2>&1 </dev/null

echo "== tests under Wine"
ctest --test-dir "$dir/pvimage" --output-on-failure --parallel "$jobs"

# --- the distribution -----------------------------------------------------------------
echo "== the Windows distribution"
"$root/scripts/package-windows.sh" "$dir" >"$dir/package.log" || { cat "$dir/package.log"; exit 1; }
cat "$dir/package.log"
zip_file=$(tail -n 1 "$dir/package.log")
bash "$root/tests/windows/zip_test.sh" "$zip_file"
