# shellcheck shell=bash
# Sourced by scripts/test-install.sh and scripts/test-packages.sh: builds
# examples/ (and the C-only static host in tests/consumers/c_static) against
# an installed pvImage and runs them. The caller sets `root` (the source
# tree), `work` (a scratch folder holding sample.bmp and sample.gif) and
# `tool` (the installed pvimage), and defines `fail` (prints and exits).
# shellcheck disable=SC2154  # root, work and tool come from the caller
example_flags="-Wall -Wextra -Wpedantic -Werror"

# examples_with_cmake BUILD_DIR [cmake-option...]: find_package(pvimage)
examples_with_cmake() {
  local dir=$1
  shift
  cmake -S "$root/examples" -B "$dir" -G Ninja -DCMAKE_C_FLAGS="$example_flags" \
    -DCMAKE_CXX_FLAGS="$example_flags" "$@" >/dev/null
  cmake --build "$dir" >/dev/null
  run_examples "$dir"
  "$dir/decode_to_bmp_static" "$work/sample.bmp" "$work/static.bmp"
  same_pixels "$work/static.bmp"
}

# c_static_with_cmake BUILD_DIR [cmake-option...]: a project with the C
# compiler only, linking pvimage::pvimage_static.
c_static_with_cmake() {
  local dir=$1
  shift
  cmake -S "$root/tests/consumers/c_static" -B "$dir" -G Ninja -DCMAKE_C_FLAGS="$example_flags" "$@" >/dev/null
  cmake --build "$dir" >/dev/null
  if readelf -d "$dir/decode_static" | grep -q 'NEEDED.*libpvimage'; then
    fail "the C-only host linked the shared library"
  fi
  "$dir/decode_static" "$work/sample.bmp" "$work/c-static.bmp"
  same_pixels "$work/c-static.bmp"
}

# examples_with_pkg_config OUT_DIR [link-option...]: pkg-config's flags for
# the shared library, then a wholly static program from `--static`.
examples_with_pkg_config() {
  local dir=$1 flags static_flags
  shift
  mkdir -p "$dir"
  flags=$(pkg-config --cflags --libs pvimage)
  # shellcheck disable=SC2086  # the flags are lists of words
  cc -std=c99 $example_flags "$root/examples/decode_to_bmp.c" -o "$dir/decode_to_bmp" $flags "$@"
  # shellcheck disable=SC2086
  c++ -std=c++17 $example_flags "$root/examples/play_gif.cpp" -o "$dir/play_gif" $flags "$@"
  run_examples "$dir"

  static_flags=$(pkg-config --static --cflags --libs pvimage)
  # shellcheck disable=SC2086
  cc -static -std=c99 $example_flags "$root/examples/decode_to_bmp.c" -o "$dir/decode_static" $static_flags
  if readelf -d "$dir/decode_static" 2>/dev/null | grep -q NEEDED; then
    fail "pkg-config --static gave a program that loads shared libraries"
  fi
  "$dir/decode_static" "$work/sample.bmp" "$work/pc-static.bmp"
  same_pixels "$work/pc-static.bmp"
}

# run_examples DIR: DIR holds decode_to_bmp and play_gif.
run_examples() {
  "$1/decode_to_bmp" "$work/sample.bmp" "$work/out.bmp"
  "$tool" info "$work/out.bmp" >/dev/null || fail "decode_to_bmp wrote no readable BMP"
  "$1/play_gif" "$work/sample.gif" 1.3
}

# same_pixels FILE: FILE holds what the shared library's decode_to_bmp wrote.
same_pixels() {
  cmp -s "$1" "$work/out.bmp" || fail "$(basename "$1") differs from the shared library's output"
}
