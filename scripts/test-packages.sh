#!/usr/bin/env bash
# Builds the Debian packages (cpack -G DEB: libpvimage0, libpvimage-dev,
# pvimage-tools, python3-pvimage) in a temporary build folder the README's way
# (/usr as the prefix, which brings Debian's build flags), checks them with
# lintian, installs them with apt-get,
# builds examples/ and the C-only static host against the system package
# (CMake and pkg-config), runs them, the installed tool and the installed
# Python module, and removes the
# packages again, whatever happens. The packages stay installed only for the
# few seconds the host builds take; runs on one machine take turns.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/jobs.sh"  # also for the cmake --build runs below
"$root/scripts/deps.sh" lintian dpkg-dev file
# shellcheck source=scripts/example-builds.sh
source "$root/scripts/example-builds.sh"

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
packages=(libpvimage0 libpvimage-dev pvimage-tools python3-pvimage)
work=$(mktemp -d)
chmod 755 "$work"  # apt reads the packages as its own user
installed=0
remove_packages() {
  echo "== removing the packages"
  $sudo dpkg --purge "${packages[@]}" >/dev/null && installed=0
}
cleanup() {
  if [ "$installed" -eq 1 ]; then
    remove_packages || echo "test-packages: removing the packages failed; purge ${packages[*]} by hand" >&2
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
fail() { echo "test-packages: $*" >&2; exit 1; }

echo "== building the packages"
build="$work/build"
debs="$work/debs"
# The README's configuration: the /usr prefix turns Debian's build flags on
# (cmake/DebianBuildFlags.cmake).
"$root/scripts/build.sh" "$build" -DCMAKE_INSTALL_PREFIX=/usr -DPVIMAGE_INSTALL_STATIC=ON -DPVIMAGE_BUILD_TESTS=OFF >/dev/null
grep -qx 'PVIMAGE_DEB_BUILD_FLAGS:BOOL=ON' "$build/CMakeCache.txt" || fail "a /usr build is configured without Debian's build flags"
(cd "$build" && cpack -G DEB -B "$debs" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack failed"; }
version=$(dpkg-parsechangelog -l "$root/cmake/debian/changelog" -S Version)
arch=$(dpkg --print-architecture)
triplet=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
for package in "${packages[@]}"; do
  [ -f "$debs/${package}_${version}_${arch}.deb" ] || fail "no ${package}_${version}_${arch}.deb in $(ls "$debs")"
done
for deb in "$debs"/*.deb; do basename "$deb"; done

echo "== what each package holds"
# package, then a file it must hold (each package's copyright, changelog,
# shlibs and trigger files are lintian's to check)
while read -r package file; do
  dpkg-deb -c "$debs/${package}_${version}_${arch}.deb" | awk '{ print $6 }' | grep -qx "\./$file" ||
    fail "$package does not hold /$file"
done <<EOF
libpvimage0     usr/lib/$triplet/libpvimage.so.0
libpvimage-dev  usr/include/pvimage.h
libpvimage-dev  usr/lib/$triplet/libpvimage.so
libpvimage-dev  usr/lib/$triplet/libpvimage.a
libpvimage-dev  usr/lib/$triplet/pkgconfig/pvimage.pc
libpvimage-dev  usr/lib/$triplet/cmake/pvimage/pvimageConfig.cmake
pvimage-tools   usr/bin/pvimage
libpvimage-dev  usr/share/doc/libpvimage-dev/decoding.md.gz
libpvimage-dev  usr/share/doc/libpvimage-dev/encoding.md
pvimage-tools   usr/share/doc/pvimage-tools/tool.md.gz
python3-pvimage usr/lib/python3/dist-packages/pvimage/__init__.py
python3-pvimage usr/lib/python3/dist-packages/pvimage/$(basename "$build"/python/pvimage/_pvimage.*.so)
python3-pvimage usr/lib/python3/dist-packages/pvimage/pillow.py
python3-pvimage usr/lib/python3/dist-packages/pvimage/py.typed
python3-pvimage usr/lib/python3/dist-packages/pvimage/__init__.pyi
python3-pvimage usr/lib/python3/dist-packages/pvimage/_pvimage.pyi
python3-pvimage usr/lib/python3/dist-packages/pvimage/dask.pyi
python3-pvimage usr/lib/python3/dist-packages/pvimage/pillow.pyi
EOF
# The library packages install side by side with their i386 builds.
for package in "${packages[@]}"; do
  multiarch=$(dpkg-deb -f "$debs/${package}_${version}_${arch}.deb" Multi-Arch)
  case $package in
    libpvimage0 | libpvimage-dev) [ "$multiarch" = same ] || fail "$package is Multi-Arch: '$multiarch', not same" ;;
  esac
done
# An install rule without a component would reach no package.
cmake --install "$build" --component Unspecified --prefix "$work/unpackaged" >/dev/null
if [ -d "$work/unpackaged" ]; then
  fail "installed files that belong to no package (install rules without COMPONENT):
$(cd "$work/unpackaged" && find . ! -type d)"
fi
dpkg-deb -x "$debs/pvimage-tools_${version}_${arch}.deb" "$work/tools-tree"
if readelf -d "$work/tools-tree/usr/bin/pvimage" | grep -qE 'RPATH|RUNPATH'; then
  fail "the packaged tool has a library search path of its own"
fi
for package in libpvimage-dev pvimage-tools python3-pvimage; do
  depends=$(dpkg-deb -f "$debs/${package}_${version}_${arch}.deb" Depends)
  [[ ", $depends," == *", libpvimage0 (= $version),"* ]] || fail "$package depends on '$depends'"
  echo "$package depends on: $depends"
done
# The tool and the module convert colours through lcms2 (--colour srgb):
# dpkg-shlibdeps must have found it.
for package in pvimage-tools python3-pvimage; do
  depends=$(dpkg-deb -f "$debs/${package}_${version}_${arch}.deb" Depends)
  [[ ", $depends," == *", liblcms2-2 "* ]] || fail "$package does not depend on liblcms2-2: '$depends'"
done
python_depends=$(dpkg-deb -f "$debs/python3-pvimage_${version}_${arch}.deb" Depends)
python_version=$(/usr/bin/python3 -c 'import sys; print("%d.%d" % sys.version_info[:2])')
for wanted in "python3 (>= $python_version~)" "python3-numpy"; do
  [[ ", $python_depends," == *", $wanted,"* ]] || fail "python3-pvimage does not depend on $wanted"
done
[ "$(dpkg-deb -f "$debs/python3-pvimage_${version}_${arch}.deb" Suggests)" = "python3-distributed, python3-pil" ] ||
  fail "python3-pvimage does not suggest python3-distributed and python3-pil"
echo "ok: library under its soname, development files, docs, Multi-Arch, tool without RPATH, exact dependencies, lcms2"

echo "== lintian"
# Errors and warnings both fail the check. Accepted warnings are overridden
# inside the packages, each with its reason (cmake/debian/*.lintian-overrides).
status=0
report=$(lintian --fail-on error,warning "$debs"/*.deb 2>&1) || status=$?
report=$(grep -v 'running with root privileges' <<<"$report" || true)
if [ -n "$report" ]; then echo "$report"; else echo "lintian: nothing to report"; fi
[ "$status" -eq 0 ] || fail "lintian found errors or warnings"
# Debian's hardening, which lintian reports only at the info level.
hardening=$(lintian --display-info --tags hardening-no-bindnow,hardening-no-fortify-functions "$debs"/*.deb 2>&1 |
  grep -v 'running with root privileges' || true)
[ -z "$hardening" ] || fail "the packages lack Debian's hardening:
$hardening"

"$build/tools/pvimage_sample" "$work/sample.bmp"
"$build/tools/pvimage_sample" "$work/sample.gif"

# One installed copy at a time on this machine.
exec 9>"${TMPDIR:-/tmp}/pvimage-test-packages.lock"
flock -w 900 9 || fail "another package check has held the lock for 15 minutes"
for package in "${packages[@]}"; do
  if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed"; then
    fail "$package is installed already; this check installs and removes its own build (purge it first)"
  fi
done

echo "== installing the packages"
installed=1
installed_at=$SECONDS
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
  -o DPkg::Lock::Timeout=600 "$debs"/*.deb >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "installing failed"; }

tool=/usr/bin/pvimage
echo "== examples with the system package's CMake files"
examples_with_cmake "$work/cmake"
found=$(sed -n 's/^pvimage_DIR:PATH=//p' "$work/cmake/CMakeCache.txt")
[ "$found" = "/usr/lib/$triplet/cmake/pvimage" ] || fail "find_package(pvimage) found $found"
c_static_with_cmake "$work/c-static"

echo "== examples with the system package's pkg-config file"
unset PKG_CONFIG_PATH
[ "$(pkg-config --variable=pcfiledir pvimage)" = "/usr/lib/$triplet/pkgconfig" ] || fail "pkg-config found another pvimage.pc"
examples_with_pkg_config "$work/pc"
# loads_system_library PROGRAM: PROGRAM loads the packaged libpvimage.so.0
# (through /lib or /usr/lib: they are one folder on Debian).
loads_system_library() {
  local loaded
  loaded=$(ldd "$1" | awk '$1 == "libpvimage.so.0" { print $3 }')
  if [ -z "$loaded" ] || [ "$(readlink -f "$loaded")" != "$(readlink -f "/usr/lib/$triplet/libpvimage.so.0")" ]; then
    fail "$(basename "$1") loads '${loaded:-no libpvimage.so.0}', not the packaged library"
  fi
}
loads_system_library "$work/pc/decode_to_bmp"

echo "== the installed tool"
loads_system_library "$tool"
"$tool" info "$work/sample.bmp" "$work/sample.gif"

echo "== the installed Python module"
# From an empty folder, with no PYTHONPATH: the interpreter finds the
# packaged module, which loads the packaged library.
module=$(cd "$work" && env -u PYTHONPATH /usr/bin/python3 -c 'import pvimage._pvimage as m; print(m.__file__)')
case "$module" in
  /usr/lib/python3/dist-packages/pvimage/*) ;;
  *) fail "python3 imported pvimage from $module" ;;
esac
loads_system_library "$module"
# The library's version is the packages'; the Python package's own is
# set in python/CMakeLists.txt.
package_version=$(sed -n 's/^set(PVIMAGE_PYTHON_PACKAGE_VERSION \(.*\))$/\1/p' "$root/python/CMakeLists.txt")
(cd "$work" && env -u PYTHONPATH /usr/bin/python3 -c '
import sys, pvimage
version, package_version = sys.argv[1], sys.argv[4]
assert pvimage.LIBRARY_VERSION == version.split("-")[0], pvimage.LIBRARY_VERSION
assert pvimage.__version__ == package_version, (pvimage.__version__, package_version)
gif = pvimage.info(sys.argv[2])
pixels = pvimage.read(sys.argv[3])
print(f"pvimage {pvimage.__version__}: sample.gif {gif.width} x {gif.height}, {gif.n_frames} frames; "
      f"sample.bmp {pixels.shape}")
' "$version" "$work/sample.gif" "$work/sample.bmp" "$package_version")
# The package's stubs and py.typed, as a type checker finds them installed.
(cd "$work" && env -u PYTHONPATH /usr/bin/python3 -m mypy --strict --cache-dir "$work/mypy-cache" \
  "$root/python/tests/typing_use.py") || fail "mypy --strict does not pass typing_use.py against the installed package"

remove_packages
echo "the packages were installed for $((SECONDS - installed_at)) s"
[ ! -e /usr/include/pvimage.h ] || fail "pvimage.h is left in /usr/include"
if /sbin/ldconfig -p | grep -q libpvimage; then fail "the dynamic linker still lists libpvimage"; fi
echo "test-packages: all good"
