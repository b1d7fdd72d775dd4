#!/usr/bin/env bash
# Installs the library into a temporary prefix, checks what landed there, and
# builds examples/ against the installed package twice (CMake's find_package
# and pkg-config, each also linking the static library: a C-only CMake host
# and `pkg-config --static`), then runs them on generated images.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/jobs.sh"  # also for the cmake --build runs below
"$root/scripts/deps.sh"
# shellcheck source=scripts/example-builds.sh
source "$root/scripts/example-builds.sh"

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
for file in include/pvimage.h bin/pvimage share/doc/pvimage/LICENSE; do
  [ -e "$prefix/$file" ] || fail "missing $file"
done
for file in libpvimage.so libpvimage.a pkgconfig/pvimage.pc \
            cmake/pvimage/pvimageConfig.cmake cmake/pvimage/pvimageConfigVersion.cmake; do
  [ -e "$libdir/$file" ] || fail "missing $libdir/$file"
done
soname=$(objdump -p "$lib" | awk '/SONAME/ {print $2}')
[ "$soname" = "libpvimage.so.0" ] || fail "SONAME is '$soname'"
tool="$prefix/bin/pvimage"
"$tool" --help >/dev/null || fail "the installed tool does not run"
echo "ok: header, $(basename "$lib") (SONAME $soname), static library, tool, CMake package, pvimage.pc, licence"

"$build/tools/pvimage_sample" "$work/sample.bmp"
"$build/tools/pvimage_sample" "$work/sample.gif"

echo "== examples with find_package(pvimage)"
examples_with_cmake "$work/cmake" -DCMAKE_PREFIX_PATH="$prefix"
echo "== C-only host of the static library with find_package(pvimage)"
c_static_with_cmake "$work/c-static" -DCMAKE_PREFIX_PATH="$prefix"

echo "== examples with pkg-config (shared, then --static)"
export PKG_CONFIG_PATH="$libdir/pkgconfig"
examples_with_pkg_config "$work/pc" -Wl,-rpath,"$libdir"
echo "test-install: all good"
