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
#   pvimage-VERSION-TARGET/lib/cmake/pvimage/    the CMake package (pvimage::pvimage), with its version file
#   pvimage-VERSION-TARGET/lib/pkgconfig/pvimage.pc
#   pvimage-VERSION-TARGET/licenses/NAME.txt     the notice of each library inside the binaries
#   pvimage-VERSION-TARGET/docs/NAME.md          the library's and the tool's pages
#   pvimage-VERSION-TARGET/examples/             the example hosts and their CMake project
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
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: scripts/package-windows.sh TARGET [BUILD_DIR]   (TARGET: win32 or win64)" >&2
  exit 2
fi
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

# The CMake package and the pkg-config file of the zip (cmake/windows/): the
# DLL with its import libraries, nothing to bring along. The version file is
# the build's, which knows the target's pointer size.
mkdir -p "$tree/lib/cmake/pvimage" "$tree/lib/pkgconfig"
install -m 644 "$root/cmake/windows/pvimageConfig.cmake" "$build/pvimageConfigVersion.cmake" "$tree/lib/cmake/pvimage/"
sed "s/@VERSION@/$version/g" "$root/cmake/windows/pvimage.pc.in" >"$tree/lib/pkgconfig/pvimage.pc"

# The examples as they are, and every page of docs/ but the Python module's,
# which the zip does not hold.
mkdir -p "$tree/examples" "$tree/docs"
install -m 644 "$root/examples/CMakeLists.txt" "$root/examples/decode_to_bmp.c" "$root/examples/play_gif.cpp" "$tree/examples/"
for page in "$root"/docs/*.md; do
  case $(basename "$page") in python.md | dask.md) continue ;; esac
  install -m 644 "$page" "$tree/docs/"
done

# Text files with Windows line ends, for Notepad.
crlf() { sed 's/\r$//; s/$/\r/' "$1" >"$2"; }
crlf "$root/LICENSE" "$tree/LICENSE"
for notice in "$dir/deps/licenses"/*.txt; do
  crlf "$notice" "$tree/licenses/$(basename "$notice")"
done
# README.txt names the target's processor, MinGW triple and Visual Studio
# platform; the lines marked for the other target are left out.
case $target in
  win32) arch="32-bit (x86)" platform=Win32 prompt=x86 other=WIN64 ;;
  win64) arch="64-bit (x64)" platform=x64 prompt=x64 other=WIN32 ;;
esac
sed -e "/^@$other@/d" -e 's/^@WIN[0-9]*@//' -e "s/@VERSION@/$version/g" -e "s/@TARGET@/$target/g" \
  -e "s/@ARCH@/$arch/g" -e "s/@MINGW@/$win_host/g" -e "s/@PLATFORM@/$platform/g" -e "s/@PROMPT@/$prompt/g" \
  "$root/cmake/windows/README.txt.in" >"$tree/README.txt.lf"
crlf "$tree/README.txt.lf" "$tree/README.txt"
rm "$tree/README.txt.lf"

zip_file=$dir/$name.zip
debug_zip=$dir/$name-debug.zip
rm -f "$zip_file" "$debug_zip"
(cd "$stage" && zip -q -X -r "$zip_file" "$name")
(cd "$stage/debug" && zip -q -X -r "$debug_zip" "$name")
echo "debugging information: $debug_zip"
echo "$zip_file"
