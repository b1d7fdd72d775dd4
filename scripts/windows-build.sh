# shellcheck shell=bash
# Sourced by scripts/test-windows.sh and scripts/package-windows.sh: the
# 32-bit Windows cross build of the library and the tool (with the tests) in
# $dir/pvimage, with mingw-w64. The caller sets `root` (the source tree) and
# `dir` (the absolute build folder); this sets `deps`, `prefix`, `host`,
# `toolchain` and `jobs` for it.
#
# mingw-w64 has no Debian packages of libpng, libjpeg-turbo or giflib, so their
# static forms (and zlib's and GoogleTest's) are built here from Debian's
# source packages. They are kept in $dir/deps and built only once; remove
# that folder to build them again.
#
# This changes the machine: it adds the i386 architecture (for wine32) and
# deb-src entries mirroring the Debian deb entries when there are none.
# PVIMAGE_JOBS (or CMAKE_BUILD_PARALLEL_LEVEL) caps the parallel jobs.
# shellcheck disable=SC2154  # root and dir come from the caller
deps=$dir/deps
prefix=$deps/prefix
host=i686-w64-mingw32
toolchain=$root/cmake/toolchain-mingw-i686.cmake
# shellcheck source=scripts/jobs.sh
source "$root/scripts/jobs.sh"
# shellcheck disable=SC2034  # for the caller
jobs=$pvimage_jobs

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive

# --- packages -----------------------------------------------------------------
# wine32 is an i386 package; dpkg-dev unpacks the source packages; zip and
# unzip make and open the Windows distribution.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  echo "Adding the i386 architecture"
  $sudo dpkg --add-architecture i386
fi
"$root/scripts/deps.sh" g++-mingw-w64-i686-posix wine wine32:i386 nasm dpkg-dev googletest zip unzip

# --- sources --------------------------------------------------------------------
# deb-src entries mirroring the configured Debian deb entries (deb822 files
# and one-line lists alike), unless some deb-src entry exists already.
add_deb_src() {
  if grep -rqsE '^[^#]*(Types:.*deb-src|^deb-src[[:space:]])' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    return
  fi
  local stanzas="" lines=""
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    stanzas+=$(awk '
      function flush() {
        if (n && deb && debian && enabled) { for (i = 1; i <= n; i++) print lines[i]; print "" }
        n = 0; deb = 0; debian = 0; enabled = 1
      }
      BEGIN { enabled = 1 }
      /^[ \t]*$/ { flush(); next }
      /^[ \t]*#/ { next }
      $1 == "Types:" { for (i = 2; i <= NF; i++) if ($i == "deb") deb = 1; $0 = "Types: deb-src" }
      $1 == "URIs:" && /debian/ { debian = 1 }
      $1 == "Enabled:" && $2 == "no" { enabled = 0 }
      { lines[++n] = $0 }
      END { flush() }' "$file")$'\n'
  done
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$file" ] || continue
    lines+=$(awk '$1 == "deb" && /debian/ { sub(/^deb/, "deb-src"); print }' "$file")$'\n'
  done
  [ -n "${stanzas//[$'\n' ]/}${lines//[$'\n' ]/}" ] || { echo "no Debian sources to add deb-src entries for"; exit 1; }
  echo "Adding deb-src entries for the configured Debian sources"
  [ -z "${stanzas//[$'\n' ]/}" ] || printf '%s\n' "$stanzas" | $sudo tee /etc/apt/sources.list.d/pvimage-deb-src.sources >/dev/null
  [ -z "${lines//[$'\n' ]/}" ] || printf '%s\n' "$lines" | $sudo tee /etc/apt/sources.list.d/pvimage-deb-src.list >/dev/null
  $sudo apt-get update -qq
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

# --- static dependencies ---------------------------------------------------------
dep_cmake=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DPVIMAGE_WIN32_DEPS="$prefix"
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -Wno-dev)

build_zlib() {
  # Debian's zlib source has no win32/ makefiles; its CMake build has a
  # static target of its own.
  local src=$1 out=$deps/build/zlib
  cmake -S "$src" -B "$out" "${dep_cmake[@]}"
  cmake --build "$out" --target zlibstatic
  install -D -m 644 "$out/libzlibstatic.a" "$prefix/lib/libz.a"
  install -D -m 644 -t "$prefix/include" "$src/zlib.h" "$out/zconf.h"
}

build_libpng() {
  local src=$1 out=$deps/build/libpng
  cmake -S "$src" -B "$out" "${dep_cmake[@]}" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
    -DPNG_EXECUTABLES=OFF -DSKIP_INSTALL_PROGRAMS=ON -DSKIP_INSTALL_EXECUTABLES=ON \
    -DSKIP_INSTALL_FILES=ON
  cmake --build "$out"
  cmake --install "$out"
}

build_libjpeg_turbo() {
  # Only the static libjpeg (the 6.2 interface); nasm assembles its SIMD code.
  local src=$1 out=$deps/build/libjpeg-turbo
  cmake -S "$src" -B "$out" "${dep_cmake[@]}" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
    -DWITH_TURBOJPEG=OFF -DWITH_JPEG8=OFF -DREQUIRE_SIMD=ON -DCMAKE_ASM_NASM_COMPILER=nasm
  cmake --build "$out" --target jpeg-static
  install -D -m 644 "$out/libjpeg.a" "$prefix/lib/libjpeg.a"
  install -D -m 644 -t "$prefix/include" "$src/jpeglib.h" "$src/jerror.h" "$src/jmorecfg.h" "$out/jconfig.h"
}

build_giflib() {
  # giflib ships only a Unix makefile; the library is a handful of C files.
  local src=$1 out=$deps/build/giflib
  mkdir -p "$out"
  local objects=()
  for file in dgif_lib egif_lib gifalloc gif_err gif_font gif_hash openbsd-reallocarray quantize; do
    [ -f "$src/$file.c" ] || continue
    $host-gcc-posix -O2 -c "$src/$file.c" -I "$src" -o "$out/$file.o"
    objects+=("$out/$file.o")
  done
  rm -f "$out/libgif.a"
  $host-ar rcs "$out/libgif.a" "${objects[@]}"
  install -D -m 644 "$out/libgif.a" "$prefix/lib/libgif.a"
  install -D -m 644 -t "$prefix/include" "$src/gif_lib.h"
}

build_googletest() {
  local src=/usr/src/googletest out=$deps/build/googletest
  cmake -S "$src" -B "$out" "${dep_cmake[@]}" -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON
  cmake --build "$out"
  cmake --install "$out"
}

# Each dependency is built once; its stamp records what it was built from.
dependency() {
  local name=$1 package=$2 stamp=$deps/stamps/$1
  if [ -f "$stamp" ]; then
    echo "  $name: cached ($(cat "$stamp"))"
    return
  fi
  local start=$SECONDS src version=""
  if [ "$package" = - ]; then
    src=/usr/src/googletest
    version=$(dpkg-query -W -f='${Version}' googletest)
  else
    [ -n "${sources_ready:-}" ] || { add_deb_src; sources_ready=1; }
    src=$(fetch_source "$package")
  fi
  # In the background so that set -e still applies inside the build function.
  local log=$deps/logs/$name.log
  mkdir -p "$deps/logs"
  rm -rf "$deps/build/$name"
  "build_${name//-/_}" "$src" >"$log" 2>&1 &
  wait $! || { echo "building $name failed; the end of $log:"; tail -n 30 "$log"; exit 1; }
  mkdir -p "$deps/stamps"
  echo "$(basename "$src")${version:+ $version}" >"$stamp"
  echo "  $name: built from $(cat "$stamp") in $((SECONDS - start)) s"
}

echo "== static dependencies for $host in $deps"
dependency zlib zlib
dependency libpng libpng1.6
dependency libjpeg-turbo libjpeg-turbo
dependency giflib giflib
dependency googletest -

# The tool's header-only libraries, CLI11, nlohmann-json and the stb
# resampler, come from the Debian packages that scripts/deps.sh installs; the
# cross build finds them in the prefix, away from the host's other headers.
for header in CLI nlohmann stb; do
  rm -rf "${prefix:?}/include/$header"
  cp -a "/usr/include/$header" "$prefix/include/"
done

# --- the library, the tool and their tests -------------------------------------------
echo "== cross build"
"$root/scripts/build.sh" "$dir/pvimage" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DPVIMAGE_WIN32_DEPS="$prefix"
