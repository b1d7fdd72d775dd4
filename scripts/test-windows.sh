#!/usr/bin/env bash
# Cross-builds the library as one self-contained Windows DLL with mingw-w64,
# and the pvimage tool beside it as pvimage.exe, for one target (32-bit x86 or
# 64-bit x86-64), runs the whole test suite under Wine, headless (the tool's
# test scripts included), then packages the build (scripts/package-windows.sh)
# and tests the zip as a user would (tests/windows/zip_test.sh). Each phase's
# wall time is printed as it ends.
#
# The build (scripts/windows-build.sh) installs what it needs, adds the i386
# architecture and, when there are none, deb-src entries, and builds the
# static dependencies from Debian's source packages once, in BUILD_DIR/deps.
# Usage: scripts/test-windows.sh TARGET [BUILD_DIR]   (TARGET win32 or win64;
#        BUILD_DIR build/TARGET by default)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: scripts/test-windows.sh TARGET [BUILD_DIR]   (TARGET: win32 or win64)" >&2
  exit 2
fi
target=$1
# shellcheck source=scripts/windows-target.sh
source "$root/scripts/windows-target.sh"
windows_target "$target"
# shellcheck source=scripts/jobs.sh
source "$root/scripts/jobs.sh"
dir=${2:-$root/build/$target}
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)

phase_start=$SECONDS
phase_done() {
  local took=$((SECONDS - phase_start))
  printf '== test-windows.sh %s: %s took %d:%02d\n' "$target" "$1" $((took / 60)) $((took % 60))
  phase_start=$SECONDS
}

"$root/scripts/windows-build.sh" "$target" "$dir"
phase_done "the build"
for program in pvimage.dll pvimage.exe; do
  echo "$program imports: $("$win_host-objdump" -p "$dir/pvimage/bin/$program" | awk '/DLL Name:/ { printf "%s ", $3 }')"
done

# --- Wine -------------------------------------------------------------------------
# A prefix of our own, 32- or 64-bit as the target (a 64-bit prefix runs the
# 64-bit programs on Debian's wine64). The server is started and the prefix
# booted before ctest, with all output sent away: a server started by the
# first test would hold ctest's output pipe open and ctest would wait for it.
export WINEPREFIX=$dir/wine WINEARCH=$target WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$WINEPREFIX"
# -p fails when a server for this prefix runs already, which is as good.
wineserver -p >/dev/null 2>&1 </dev/null || true
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
wineboot -i >/dev/null 2>&1 </dev/null
phase_done "the Wine prefix"

echo "== tests under Wine ($target)"
ctest --test-dir "$dir/pvimage" --output-on-failure --parallel "$pvimage_jobs"
phase_done "the tests"

# --- the distribution -----------------------------------------------------------------
echo "== the Windows distribution ($target)"
"$root/scripts/package-windows.sh" "$target" "$dir" >"$dir/package.log" || { cat "$dir/package.log"; exit 1; }
cat "$dir/package.log"
zip_file=$(tail -n 1 "$dir/package.log")
phase_done "the zip"
bash "$root/tests/windows/zip_test.sh" "$target" "$zip_file" "$dir"
phase_done "the zip test"
