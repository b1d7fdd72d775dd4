#!/usr/bin/env bash
# The Windows cross build with mingw-w64, for one target: the library
# (pvimage.dll), the tool (pvimage.exe) and the test programs.
#
# Usage: scripts/windows-build.sh TARGET BUILD_DIR
#   TARGET     win32 (x86, i686-w64-mingw32) or win64 (x86-64, x86_64-w64-mingw32)
#   BUILD_DIR  the folder to build in, made when missing
# It writes, and nothing else:
#   BUILD_DIR/deps/prefix/    the static zlib, libpng, libjpeg-turbo, giflib,
#                             lcms2 and GoogleTest for TARGET, with the tool's
#                             header-only libraries (CLI11, nlohmann-json)
#   BUILD_DIR/deps/licenses/  NAME.txt: the notice of each library that can
#                             end up in a binary, from the Debian source
#                             package it comes from
#   BUILD_DIR/deps/src, build, logs, stamps
#                             the unpacked sources, their builds and logs, and
#                             what each was built from
#   BUILD_DIR/pvimage/        the CMake build (bin/pvimage.dll, bin/pvimage.exe,
#                             their link maps bin/*.map, the test programs)
#
# Its steps, each printed as it starts:
#   1. packages: installs the Debian packages both targets need
#      (scripts/deps.sh); this adds the i386 architecture (for wine32)
#   2. sources: only when some dependency is not built yet, adds deb-src
#      entries to the apt sources when there are none (scripts/deb-src.sh)
#   3. dependencies: mingw-w64 has no Debian packages of libpng, libjpeg-turbo,
#      giflib or lcms2, so their static forms (and zlib's and GoogleTest's)
#      are built from Debian's source packages, each once; remove
#      BUILD_DIR/deps to build them again
#   4. the cross build (scripts/build.sh)
# PVIMAGE_JOBS (or CMAKE_BUILD_PARALLEL_LEVEL) caps the parallel jobs.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
[ $# -eq 2 ] || { echo "usage: scripts/windows-build.sh TARGET BUILD_DIR   (TARGET: win32 or win64)" >&2; exit 2; }
target=$1
# shellcheck source=scripts/windows-target.sh
source "$root/scripts/windows-target.sh"
windows_target "$target"
mkdir -p "$2"
dir=$(cd "$2" && pwd)
deps=$dir/deps
prefix=$deps/prefix
licenses=$deps/licenses

# --- how each dependency is built ------------------------------------------------
dep_cmake=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$win_toolchain" -DPVIMAGE_WIN32_DEPS="$prefix"
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -Wno-dev)

# notice NAME FILE...: the notice of one library, its files one after the
# other, under a line naming where they come from ($origin).
notice() {
  local name=$1 file
  shift
  mkdir -p "$licenses"
  {
    echo "$name: $origin"
    for file in "$@"; do
      [ -f "$file" ] || { echo "no notice file $file" >&2; return 1; }
      printf '\n==> %s <==\n\n' "$(basename "$file")"
      cat "$file"
    done
  } >"$licenses/$name.txt"
}

# Compiles the named C files of a library that has no build for this target
# into one static library; a file that is missing fails the build.
compile_archive() {
  local src=$1 out=$2 archive=$3
  shift 3
  mkdir -p "$out"
  local objects=() file
  for file in "$@"; do
    [ -f "$src/$file" ] || { echo "no source file $src/$file" >&2; return 1; }
    "$win_host-gcc-posix" -O2 -c "$src/$file" -o "$out/${file##*/}.o" "${compile_flags[@]}"
    objects+=("$out/${file##*/}.o")
  done
  rm -f "$out/$archive"
  "$win_host-ar" rcs "$out/$archive" "${objects[@]}"
  install -D -m 644 "$out/$archive" "$prefix/lib/$archive"
}

build_zlib() {
  # Debian's zlib source has no win32/ makefiles; its CMake build has a
  # static target of its own.
  local src=$1 out=$deps/build/zlib
  cmake -S "$src" -B "$out" "${dep_cmake[@]}"
  cmake --build "$out" --target zlibstatic
  install -D -m 644 "$out/libzlibstatic.a" "$prefix/lib/libz.a"
  install -D -m 644 -t "$prefix/include" "$src/zlib.h" "$out/zconf.h"
  notice zlib "$src/LICENSE"
}

build_libpng() {
  local src=$1 out=$deps/build/libpng
  cmake -S "$src" -B "$out" "${dep_cmake[@]}" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
    -DPNG_EXECUTABLES=OFF -DSKIP_INSTALL_PROGRAMS=ON -DSKIP_INSTALL_EXECUTABLES=ON \
    -DSKIP_INSTALL_FILES=ON
  cmake --build "$out"
  cmake --install "$out"
  notice libpng "$src/LICENSE"
}

build_libjpeg_turbo() {
  # Only the static libjpeg (the 6.2 interface); nasm assembles its SIMD code.
  # Its licence asks for the IJG statement (README.ijg) and its BSD notice
  # (LICENSE.md) in the documentation of a binary.
  local src=$1 out=$deps/build/libjpeg-turbo
  cmake -S "$src" -B "$out" "${dep_cmake[@]}" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
    -DWITH_TURBOJPEG=OFF -DWITH_JPEG8=OFF -DREQUIRE_SIMD=ON -DCMAKE_ASM_NASM_COMPILER=nasm
  cmake --build "$out" --target jpeg-static
  install -D -m 644 "$out/libjpeg.a" "$prefix/lib/libjpeg.a"
  install -D -m 644 -t "$prefix/include" "$src/jpeglib.h" "$src/jerror.h" "$src/jmorecfg.h" "$out/jconfig.h"
  notice libjpeg-turbo "$src/LICENSE.md" "$src/README.ijg"
}

build_giflib() {
  # giflib ships only a Unix makefile; the library is these C files (its
  # Makefile's SOURCES). debian/copyright covers them all, the ISC licence
  # of openbsd-reallocarray.c included.
  local src=$1
  local compile_flags=(-I "$src")
  compile_archive "$src" "$deps/build/giflib" libgif.a dgif_lib.c egif_lib.c gifalloc.c gif_err.c \
    gif_font.c gif_hash.c openbsd-reallocarray.c quantize.c
  install -D -m 644 -t "$prefix/include" "$src/gif_lib.h"
  notice giflib "$src/COPYING" "$src/debian/copyright"
}

build_lcms2() {
  # lcms2's own builds are autotools and Visual Studio projects; the library
  # is the C files its src/Makefile.am lists.
  local src=$1 sources
  sources=$(awk '/^liblcms2_la_SOURCES/ { on = 1 } on { for (i = 1; i <= NF; i++) if ($i ~ /\.c$/) print $i; if ($NF != "\\") on = 0 }' \
    "$src/src/Makefile.am")
  [ -n "$sources" ] || { echo "no liblcms2_la_SOURCES in $src/src/Makefile.am" >&2; return 1; }
  local compile_flags=(-I "$src/include" -DCMS_NO_REGISTER_KEYWORD)
  # shellcheck disable=SC2086  # one file name a word
  compile_archive "$src/src" "$deps/build/lcms2" liblcms2.a $sources
  install -D -m 644 -t "$prefix/include" "$src/include/lcms2.h" "$src/include/lcms2_plugin.h"
  notice lcms2 "$src/COPYING"
}

build_googletest() {
  # For the test programs only; no binary of the zips contains it.
  local src=$1 out=$deps/build/googletest
  cmake -S "$src" -B "$out" "${dep_cmake[@]}" -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON
  cmake --build "$out"
  cmake --install "$out"
}

# Unpacks the newest version of a source package that can really be
# downloaded (the newest listed, a security update say, sometimes is not) and
# prints its folder.
fetch_source() {
  local package=$1 into=$deps/src/$1 version
  local versions
  versions=$(apt-cache showsrc "$package" 2>/dev/null |
    awk -v p="$package" '$1 == "Package:" { name = $2 } $1 == "Version:" && name == p { print $2 }' |
    sort -u -r -V)
  [ -n "$versions" ] || { echo "no source package $package" >&2; return 1; }
  for version in $versions; do
    rm -rf "$into" && mkdir -p "$into"
    if (cd "$into" && apt-get source -qq "$package=$version" >"$into.log" 2>&1); then
      echo "  $package $version" >&2
      find "$into" -mindepth 1 -maxdepth 1 -type d | head -n 1
      return 0
    fi
    echo "  $package $version does not download, trying an older one" >&2
  done
  echo "no version of $package downloads; see $into.log" >&2
  return 1
}

# The dependencies: name, Debian source package (- for GoogleTest, which
# Debian's googletest package installs as source in /usr/src/googletest).
dependencies=(zlib:zlib libpng:libpng1.6 libjpeg-turbo:libjpeg-turbo giflib:giflib lcms2:lcms2 googletest:-)

# A dependency is built when its stamp (what it was built from) is missing.
is_built() { [ -f "$deps/stamps/$1" ]; }

dependency() {
  local name=$1 package=$2 stamp=$deps/stamps/$1
  if is_built "$name"; then
    echo "  $name: cached ($(cat "$stamp"))"
    return
  fi
  local start=$SECONDS src origin
  if [ "$package" = - ]; then
    src=/usr/src/googletest
    origin="googletest $(dpkg-query -W -f='${Version}' googletest) (the Debian package's /usr/src/googletest)"
  else
    src=$(fetch_source "$package")
    origin="Debian source package $package, $(basename "$(ls "$deps/src/$package"/*.dsc)" .dsc)"
  fi
  # In the background so that set -e still applies inside the build function.
  local log=$deps/logs/$name.log
  mkdir -p "$deps/logs"
  rm -rf "$deps/build/$name"
  "build_${name//-/_}" "$src" >"$log" 2>&1 &
  wait $! || { echo "building $name failed; the end of $log:"; tail -n 30 "$log"; exit 1; }
  mkdir -p "$deps/stamps"
  echo "$origin" >"$stamp"
  echo "  $name: built from $origin in $((SECONDS - start)) s"
}


# --- 1. packages ----------------------------------------------------------------
# wine32 is an i386 package; wine64 runs the 64-bit programs; dpkg-dev
# unpacks the source packages; zip and unzip make and open the zips; clang,
# lld and llvm (llvm-dlltool) make the Visual C++ import library and build
# the Visual C++ host that tries it.
echo "== packages"
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  echo "Adding the i386 architecture"
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo dpkg --add-architecture i386
fi
"$root/scripts/deps.sh" g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix wine wine32:i386 wine64 nasm \
  dpkg-dev googletest zip unzip clang lld llvm

# --- 2. sources ---------------------------------------------------------------------
for entry in "${dependencies[@]}"; do
  if [ "${entry#*:}" != - ] && ! is_built "${entry%%:*}"; then
    echo "== sources"
    "$root/scripts/deb-src.sh"
    break
  fi
done

# --- 3. dependencies ------------------------------------------------------------------
echo "== static dependencies for $win_host in $deps"
for entry in "${dependencies[@]}"; do
  dependency "${entry%%:*}" "${entry#*:}"
done

# The tool's header-only libraries, CLI11 and nlohmann-json, come from the
# Debian packages that scripts/deps.sh installs; the
# cross build finds them in the prefix, away from the host's other headers.
# The notices of these and of the mingw-w64 runtime (winpthreads among it),
# which the compiler links into every binary, are their packages' copyright
# files, the debian/copyright of their source packages.
package_notice() {
  local name=$1 package=$2
  origin="Debian package $package $(dpkg-query -W -f='${Version}' "$package"), /usr/share/doc/$package/copyright"
  notice "$name" "/usr/share/doc/$package/copyright"
}
# (stb, which the host's resampler once was, goes from a prefix made before.)
rm -rf "${prefix:?}/include/stb" "$licenses/stb.txt"
for header in CLI nlohmann; do
  rm -rf "${prefix:?}/include/$header"
  cp -a "/usr/include/$header" "$prefix/include/"
done
package_notice CLI11 libcli11-dev
package_notice nlohmann-json nlohmann-json3-dev
package_notice mingw-w64 "$win_mingw_dev"

# --- 4. the library, the tool and their tests ----------------------------------------
echo "== cross build ($target)"
"$root/scripts/build.sh" "$dir/pvimage" -DCMAKE_TOOLCHAIN_FILE="$win_toolchain" -DPVIMAGE_WIN32_DEPS="$prefix"
