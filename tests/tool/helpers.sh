# shellcheck shell=bash
# Sourced by each script in sections/, which drive the pvimage tool as a user
# would: error lines and exit statuses, the reasons it gives for files the
# library refuses, the temporary-name-and-rename rule (also under signals),
# the inputs it will not write over, standard input and output, batches,
# info's fields, and round trips on generated images. Every fixture is made
# by the section that reads it, here or by pvimage_sample; each section runs
# in a temporary folder of its own, as a ctest case of its own.
#
# Usage: source helpers.sh PVIMAGE PVIMAGE_SAMPLE; the section ends with finish.
# Environment: PVIMAGE_EMULATOR runs the programs (Wine for the Windows
# build; the cases that cannot apply there are skipped and named),
# PVIMAGE_COMPLETION the bash completion file, PVIMAGE_MANPAGE the manual
# page, PVIMAGE_CORPUS the shared corpus; checks of files not given are skipped.
set -uo pipefail
tool_program=$(realpath "$1")
sample_program=$(realpath "$2")
emulator=${PVIMAGE_EMULATOR:-}
work=$(mktemp -d)
trap 'chmod -R u+rwx "$work"; rm -rf "$work"' EXIT
cd "$work"
section_name=$(basename "$0" .sh)
failures=0
skipped=()

pvimage() { ${emulator:+"$emulator"} "$tool_program" "$@"; }
pvsample() { ${emulator:+"$emulator"} "$sample_program" "$@"; }
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }
skip() { skipped+=("$*"); }
native() { [ -z "$emulator" ]; }
# The separator the tool puts between the names of a path it joins: '\' on
# Windows (the emulated build), '/' elsewhere; what a path typed holds stays.
if native; then sep=/; else sep='\'; fi
# Address-space limits (ulimit -v) tell memory use apart only for a native
# tool built without AddressSanitizer, which reserves terabytes up front.
memory_limits_apply() { native && ! ldd "$tool_program" 2>/dev/null | grep -q libasan; }

# expect STATUS STDERR -- COMMAND...: the command exits with STATUS and prints
# exactly STDERR (nothing, when it is empty) on standard error.
expect() {
  local status=$1 line=$2
  shift 3
  "$@" >out.txt 2>err.txt
  local got=$?
  [ "$got" -eq "$status" ] || fail "$*: exit status $got, expected $status"
  if [ -z "$line" ]; then
    [ ! -s err.txt ] || fail "$*: unexpected error output: $(cat err.txt)"
  else
    [ "$(cat err.txt)" = "$line" ] || fail "$*: error output '$(cat err.txt)', expected '$line'"
  fi
}

# has FILE TEXT: FILE holds the line TEXT, or a line containing it.
has() { grep -qF -- "$2" "$1" || fail "$1 lacks '$2': $(head -c 2000 "$1")"; }

# no_leftovers FOLDER: no temporary file of a write is left in FOLDER.
no_leftovers() {
  local left
  left=$(find "$1" -name '.*.tmp-*' | head -1)
  [ -z "$left" ] || fail "temporary file left behind: $left"
}

# size_of FILE: "WIDTHxHEIGHT" as info reports it.
size_of() { pvimage info "$1" | awk '$1 == "width:" { w = $2 } $1 == "height:" { h = $2 } END { print w "x" h }'; }

le16() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $((($1 >> 8) & 255)))"; }
le32() { le16 $(($1 & 65535)); le16 $(($1 >> 16)); }

# make_gif WIDTH HEIGHT FRAMES: a GIF whose logical screen is WIDTH x HEIGHT
# with FRAMES frames of one pixel each, 10 hundredths apart.
make_gif() {
  local i
  printf 'GIF89a'; le16 "$1"; le16 "$2"; printf '\x80\x00\x00\x00\x00\x00\xff\xff\xff'
  for ((i = 0; i < $3; i++)); do
    printf '\x21\xf9\x04\x00\x0a\x00\x00\x00\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00'
  done
  printf '\x3b'
}

# make_bmp WIDTH HEIGHT BITS [HEADER_SIZE]: the 54-byte headers of a BMP
# without its pixels (HEADER_SIZE 12 gives an OS/2 1.x header instead).
make_bmp() {
  if [ "${4:-40}" -eq 12 ]; then
    printf 'BM'; le32 30; le32 0; le32 26; le32 12; le16 "$1"; le16 "$2"; le16 1; le16 "$3"; printf '\0\0\0\0'
    return
  fi
  printf 'BM'; le32 54; le32 0; le32 54; le32 40; le32 "$1"; le32 "$2"; le16 1; le16 "$3"
  le32 0; le32 0; le32 0; le32 0; le32 0; le32 0
}

# A progressive 8 x 8 greyscale JPEG with a single DC scan; cut before its
# scan data, the header is sound and the data is missing.
progressive_head() {
  printf '\xff\xd8\xff\xdb\x00\x43\x00'; printf '\x01%.0s' {1..64}
  printf '\xff\xc2\x00\x0b\x08\x00\x08\x00\x08\x01\x01\x11\x00'
  printf '\xff\xc4\x00\x14\x00\x01'; printf '\x00%.0s' {1..16}
  printf '\xff\xda\x00\x08\x01\x01\x00\x00\x00\x00'
}

# Fixtures that several sections read.
# progressive_jpeg: the progressive JPEG above, whole.
progressive_jpeg() { progressive_head; printf '\x7f\xff\xd9'; }
# bad_crc_png: a 1 x 1 PNG whose IHDR checksum is wrong.
bad_crc_png() {
  printf '\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR'; le32 16777216; le32 16777216; printf '\x08\x06\x00\x00\x00'
  printf '\x00\x00\x00\x00'
}
# no_ihdr_png: a PNG whose first chunk is not IHDR.
no_ihdr_png() { printf '\x89PNG\r\n\x1a\n\x00\x00\x00\x04abcdxxxx'; printf '\x00%.0s' {1..20}; }
# clear_gif: a 2 x 1 GIF whose pixels are transparent.
clear_gif() {
  printf 'GIF89a\x02\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff'
  printf '\x21\xf9\x04\x01\x0a\x00\x00\x00\x2c\x00\x00\x00\x00\x02\x00\x01\x00\x00\x02\x02\x04\x01\x00\x3b'
}

# finish: the skipped checks, and the section's outcome as its exit status.
finish() {
  local reason
  for reason in "${skipped[@]}"; do echo "skipped: $reason"; done
  if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
  fi
  echo "all $section_name checks passed"
}

pvsample sample.bmp && pvsample sample.gif || fail "the sample generator failed"
echo "not an image" >text.txt

