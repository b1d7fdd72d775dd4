#!/usr/bin/env bash
# Builds the library and the whole test suite as 32-bit x86 Linux (-m32, the
# i386 multiarch libraries) in a build folder of its own and runs the suite.
# Usage: scripts/test-i386.sh [BUILD_DIR]   (default build/i386)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
dir=${1:-$root/build/i386}

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  echo "Adding the i386 architecture"
  $sudo dpkg --add-architecture i386
  # deps.sh updates the package lists before it installs the i386 packages.
fi
"$root/scripts/deps.sh" g++-multilib \
  libpng-dev:i386 libjpeg62-turbo-dev:i386 libgif-dev:i386 zlib1g-dev:i386 libgtest-dev:i386 liblcms2-dev:i386

"$root/scripts/build.sh" "$dir" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-i386.cmake"

# The binaries must really be 32-bit.
[[ $(readelf -h "$dir/src/libpvimage.so") == *"Class:"*"ELF32"* ]] || { echo "libpvimage.so is not 32-bit"; exit 1; }

source "$root/scripts/jobs.sh"
jobs=$pvimage_jobs
ctest --test-dir "$dir" --output-on-failure --parallel "$jobs"
