#!/usr/bin/env bash
# Builds the Windows DLL and tool for one target (scripts/windows-build.sh,
# the same build as scripts/test-windows.sh, without its test run) and writes
# what a Windows user downloads, BUILD_DIR/pvimage-VERSION-TARGET.zip:
#
#   pvimage-VERSION-TARGET/bin/pvimage.dll       the library (stripped)
#   pvimage-VERSION-TARGET/bin/pvimage.exe       the tool (stripped)
#   pvimage-VERSION-TARGET/include/pvimage.h
#   pvimage-VERSION-TARGET/lib/libpvimage.dll.a  import library for MinGW
#   pvimage-VERSION-TARGET/lib/pvimage.lib       import library for Visual C++
#   pvimage-VERSION-TARGET/lib/pvimage.def       the exports, from which pvimage.lib is made
#   pvimage-VERSION-TARGET/licenses/NAME.txt     the notice of each library inside the binaries
#   pvimage-VERSION-TARGET/LICENSE, README.txt
#
# Beside it, pvimage-VERSION-TARGET-debug.zip holds the debugging information
# of both binaries (bin/*.debug, found by gdb through their debug links when
# unpacked over the first zip). The path of the zip is the last line of the
# standard output.
# Usage: scripts/package-windows.sh TARGET [BUILD_DIR]   (TARGET win32 or win64;
#        BUILD_DIR build/TARGET by default)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
[ $# -ge 1 ] && [ $# -le 2 ] || { echo "usage: scripts/package-windows.sh TARGET [BUILD_DIR]   (TARGET: win32 or win64)" >&2; exit 2; }
target=$1
# shellcheck source=scripts/windows-target.sh
source "$root/scripts/windows-target.sh"
windows_target "$target"
dir=${2:-$root/build/$target}
"$root/scripts/windows-build.sh" "$target" "$dir"
dir=$(cd "$dir" && pwd)

echo "== packaging"
build=$dir/pvimage
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || { echo "package-windows: no project version in $build/CMakeCache.txt" >&2; exit 1; }
name=pvimage-$version-$target
stage=$dir/package
rm -rf "$stage"
tree=$stage/$name
debug_tree=$stage/debug/$name
mkdir -p "$tree/bin" "$tree/include" "$tree/lib" "$tree/licenses" "$debug_tree/bin"

# Each binary without its debugging sections and symbols, linked by name and
# checksum to the file that keeps them.
for program in pvimage.dll pvimage.exe; do
  "$win_host-objcopy" --only-keep-debug "$build/bin/$program" "$debug_tree/bin/$program.debug"
  (cd "$debug_tree/bin" && "$win_host-objcopy" --strip-all --add-gnu-debuglink="$program.debug" \
    "$build/bin/$program" "$tree/bin/$program")
done

install -m 644 "$root/include/pvimage.h" "$tree/include/"
import_lib=$(find "$build" -name libpvimage.dll.a -not -path "$stage/*" | head -n 1)
[ -n "$import_lib" ] || { echo "package-windows: the build made no libpvimage.dll.a" >&2; exit 1; }
install -m 644 "$import_lib" "$tree/lib/"
# The .def lists the exported names (tests/exports.txt, the list the export
# checks use), undecorated: the functions use the C calling convention.
# llvm-dlltool makes the Visual C++ import library from it, in the short
# import form that lld-link and link.exe take with /safeseh, its members
# named after the DLL alone.
{
  echo "LIBRARY pvimage.dll"
  echo "EXPORTS"
  sed 's/^/    /' "$root/tests/exports.txt"
} >"$tree/lib/pvimage.def"
(cd "$tree/lib" && llvm-dlltool -m "$win_machine" -d pvimage.def -D pvimage.dll -l pvimage.lib)

# Text files with Windows line ends, for Notepad.
crlf() { sed 's/\r$//; s/$/\r/' "$1" >"$2"; }
crlf "$root/LICENSE" "$tree/LICENSE"
for notice in "$dir/deps/licenses"/*.txt; do
  crlf "$notice" "$tree/licenses/$(basename "$notice")"
done
sed -e "s/@VERSION@/$version/g" -e 's/$/\r/' "$root/cmake/windows/README.txt.in" >"$tree/README.txt"

zip_file=$dir/$name.zip
debug_zip=$dir/$name-debug.zip
rm -f "$zip_file" "$debug_zip"
(cd "$stage" && zip -q -X -r "$zip_file" "$name")
(cd "$stage/debug" && zip -q -X -r "$debug_zip" "$name")
echo "debugging information: $debug_zip"
echo "$zip_file"
