#!/usr/bin/env bash
# Builds the 32-bit Windows DLL and tool (scripts/windows-build.sh, the same
# build as scripts/test-windows.sh, without its test run) and writes what a
# Windows user downloads, BUILD_DIR/pvimage-VERSION-win32.zip:
#
#   pvimage-VERSION-win32/bin/pvimage.dll       the library (stripped)
#   pvimage-VERSION-win32/bin/pvimage.exe       the tool (stripped)
#   pvimage-VERSION-win32/include/pvimage.h
#   pvimage-VERSION-win32/lib/libpvimage.dll.a  import library for MinGW
#   pvimage-VERSION-win32/lib/pvimage.lib       import library for Visual C++
#   pvimage-VERSION-win32/lib/pvimage.def       the exports, from which pvimage.lib is made
#   pvimage-VERSION-win32/LICENSE, README.txt
#
# Beside it, pvimage-VERSION-win32-debug.zip holds the debugging information
# of both binaries (bin/*.debug, found by gdb through their debug links when
# unpacked over the first zip). The path of the zip is the last line of the
# standard output.
# Usage: scripts/package-windows.sh [BUILD_DIR]   (default build/windows)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
dir=${1:-$root/build/windows}
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
# shellcheck source=scripts/windows-build.sh
source "$root/scripts/windows-build.sh"

echo "== packaging"
build=$dir/pvimage
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || { echo "package-windows: no project version in $build/CMakeCache.txt" >&2; exit 1; }
name=pvimage-$version-win32
stage=$dir/package
rm -rf "$stage"
tree=$stage/$name
debug_tree=$stage/debug/$name
mkdir -p "$tree/bin" "$tree/include" "$tree/lib" "$debug_tree/bin"

# Each binary without its debugging sections and symbols, linked by name and
# checksum to the file that keeps them.
for program in pvimage.dll pvimage.exe; do
  $host-objcopy --only-keep-debug "$build/bin/$program" "$debug_tree/bin/$program.debug"
  (cd "$debug_tree/bin" && $host-objcopy --strip-all --add-gnu-debuglink="$program.debug" \
    "$build/bin/$program" "$tree/bin/$program")
done

install -m 644 "$root/include/pvimage.h" "$tree/include/"
import_lib=$(find "$build" -name libpvimage.dll.a -not -path "$stage/*" | head -n 1)
[ -n "$import_lib" ] || { echo "package-windows: the build made no libpvimage.dll.a" >&2; exit 1; }
install -m 644 "$import_lib" "$tree/lib/"
# The .def lists the exported names (tests/exports.txt, the list the export
# checks use), undecorated: the functions use the C calling convention.
{
  echo "LIBRARY pvimage.dll"
  echo "EXPORTS"
  sed 's/^/    /' "$root/tests/exports.txt"
} >"$tree/lib/pvimage.def"
$host-dlltool --input-def "$tree/lib/pvimage.def" --dllname pvimage.dll --output-lib "$tree/lib/pvimage.lib"

# Text files with Windows line ends, for Notepad.
sed 's/$/\r/' "$root/LICENSE" >"$tree/LICENSE"
sed -e "s/@VERSION@/$version/g" -e 's/$/\r/' "$root/cmake/windows/README.txt.in" >"$tree/README.txt"

zip_file=$dir/$name.zip
debug_zip=$dir/$name-debug.zip
rm -f "$zip_file" "$debug_zip"
(cd "$stage" && zip -q -X -r "$zip_file" "$name")
(cd "$stage/debug" && zip -q -X -r "$debug_zip" "$name")
echo "debugging information: $debug_zip"
echo "$zip_file"
