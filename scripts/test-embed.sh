#!/usr/bin/env bash
# Builds pvImage inside two small C hosts, as a host's own build would:
# add_subdirectory of the source tree, and FetchContent from a source archive
# of the committed tree (git archive; what a release tarball holds). CMake
# is kept from finding GoogleTest, and each host fails when the project's
# tests, tools, benchmarks or fuzz targets appear. Both hosts then decode a
# sample with the shared and the static library.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/jobs.sh"  # also for the cmake --build runs below
"$root/scripts/deps.sh"

# The sample comes from the project's own generator.
"$root/scripts/build.sh" "$root/build/release" >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$root/build/release/tools/pvimage_sample" "$work/sample.bmp"

git -C "$root" archive --format=tar.gz --prefix=pvimage/ -o "$work/pvimage.tar.gz" HEAD
host_cmake=(-G Ninja -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_BUILD_TYPE=Release)

for host in subdirectory fetchcontent; do
  echo "== $host"
  cmake -S "$root/tests/consumers/$host" -B "$work/$host" "${host_cmake[@]}" \
    -DPVIMAGE_ARCHIVE="$work/pvimage.tar.gz" >"$work/$host.log" 2>&1 ||
    { cat "$work/$host.log"; echo "test-embed: configuring the $host host failed" >&2; exit 1; }
  cmake --build "$work/$host" >"$work/$host-build.log" 2>&1 ||
    { cat "$work/$host-build.log"; echo "test-embed: building the $host host failed" >&2; exit 1; }
  for program in decode_shared decode_static; do
    "$work/$host/$program" "$work/sample.bmp" "$work/$host-$program.bmp"
    cmp -s "$work/$host-$program.bmp" "$work/$host-decode_shared.bmp" ||
      { echo "test-embed: $host/$program wrote other pixels" >&2; exit 1; }
  done
done
echo "test-embed: all good"
