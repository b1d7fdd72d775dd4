#!/usr/bin/env bash
# Installs the library into a temporary prefix, checks what landed there, and
# builds examples/ against the installed package twice (CMake's
# find_package and pkg-config), then runs both examples on generated images.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/deps.sh"

build="$root/build/install-check"
"$root/scripts/build.sh" "$build" -DPVIMAGE_BUILD_TESTS=OFF -DPVIMAGE_INSTALL_STATIC=ON >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "test-install: $*" >&2; exit 1; }
echo "== installed files"
lib=$(find "$prefix" -name 'libpvimage.so.*.*.*' | head -1)
libdir=$(dirname "$lib")
for file in include/pvimage.h bin/pvimage; do
  [ -e "$prefix/$file" ] || fail "missing $file"
done
for file in libpvimage.so libpvimage_static.a pkgconfig/pvimage.pc \
            cmake/pvimage/pvimageConfig.cmake cmake/pvimage/pvimageConfigVersion.cmake; do
  [ -e "$libdir/$file" ] || fail "missing $libdir/$file"
done
soname=$(objdump -p "$lib" | awk '/SONAME/ {print $2}')
[ "$soname" = "libpvimage.so.0" ] || fail "SONAME is '$soname'"
"$prefix/bin/pvimage" --help >/dev/null || fail "the installed tool does not run"
echo "ok: header, $(basename "$lib") (SONAME $soname), static library, tool, CMake package, pvimage.pc"

"$build/tools/pvimage_sample" "$work/sample.bmp"
"$build/tools/pvimage_sample" "$work/sample.gif"
run_examples() {  # folder holding decode_to_bmp and play_gif
  "$1/decode_to_bmp" "$work/sample.bmp" "$work/out.bmp"
  "$prefix/bin/pvimage" info "$work/out.bmp" >/dev/null || fail "decode_to_bmp wrote no readable BMP"
  "$1/play_gif" "$work/sample.gif" 1.3
}
flags="-Wall -Wextra -Wpedantic -Werror"

echo "== examples with find_package(pvimage)"
cmake -S "$root/examples" -B "$work/cmake" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" >/dev/null
cmake --build "$work/cmake"
run_examples "$work/cmake"
"$work/cmake/decode_to_bmp_static" "$work/sample.bmp" "$work/static.bmp"

echo "== examples with pkg-config"
export PKG_CONFIG_PATH="$libdir/pkgconfig"
mkdir -p "$work/pc"
pc=$(pkg-config --cflags --libs pvimage)
# shellcheck disable=SC2086  # the flags are lists of words
cc -std=c99 $flags "$root/examples/decode_to_bmp.c" -o "$work/pc/decode_to_bmp" $pc -Wl,-rpath,"$libdir"
# shellcheck disable=SC2086
c++ -std=c++17 $flags "$root/examples/play_gif.cpp" -o "$work/pc/play_gif" $pc -Wl,-rpath,"$libdir"
run_examples "$work/pc"
echo "test-install: all good"
