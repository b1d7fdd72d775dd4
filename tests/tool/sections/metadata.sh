#!/usr/bin/env bash
# The pvimage tool's checks: what a file carries beside its pixels (EXIF,
# XMP, density), as info shows it and as convert keeps it: all by default,
# what --keep names, nothing with --strip, with the orientation and the
# pixel dimensions brought up to date, and a warning where a block is lost.
# Usage: metadata.sh PVIMAGE PVIMAGE_SAMPLE (the environment: see ../helpers.sh)
# shellcheck source=tests/tool/helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/../helpers.sh" "$@"

# A big-endian EXIF block: Make "Cam" and Orientation 6 in the first
# directory, a GPS pointer to an empty directory.
exif_segment() {
  printf '\xff\xe1\x00\x40'  # APP1, 64 bytes
  printf 'Exif\x00\x00MM\x00\x2a\x00\x00\x00\x08'
  printf '\x00\x03'
  printf '\x01\x0f\x00\x02\x00\x00\x00\x04Cam\x00'
  printf '\x01\x12\x00\x03\x00\x00\x00\x01\x00\x06\x00\x00'
  printf '\x88\x25\x00\x04\x00\x00\x00\x01\x00\x00\x00\x32'
  printf '\x00\x00\x00\x00'
  printf '\x00\x00\x00\x00\x00\x00'  # the GPS directory: no entries, no next
}
xmp_segment() {
  local xmp='<x:xmpmeta xmlns:x="adobe:ns:meta/"/>'
  printf "\\xff\\xe1\\x00\\x$(printf %02x $((2 + 29 + ${#xmp})))"
  printf 'http://ns.adobe.com/xap/1.0/\x00'
  printf '%s' "$xmp"
}
# with_segments JPEG MAKER...: JPEG with each maker's segment behind its
# start-of-image marker and JFIF segment (20 bytes from the host's writer).
with_segments() {
  local jpeg=$1 maker
  shift
  head -c 20 "$jpeg"
  for maker in "$@"; do "$maker"; done
  tail -c +21 "$jpeg"
}

pvimage convert sample.bmp plain.jpg
with_segments plain.jpg exif_segment >turned.jpg
with_segments plain.jpg exif_segment xmp_segment >tagged.jpg

expect 0 "" -- pvimage info tagged.jpg
for want in "exif:" "make: Cam" "orientation: 6" "gps: true" "bytes: 56" "xmp:" "bytes: 37" "density:" \
            "x: 96" "unit: dots per inch"; do
  has out.txt "$want"
done
expect 0 "" -- pvimage info --json tagged.jpg
for want in '"exif": {' '"make": "Cam"' '"gps": true' '"xmp": {' '"bytes": 37' '"unit": "dots per inch"'; do
  has out.txt "$want"
done
# A block left out says why.
{ head -c 20 plain.jpg; printf '\xff\xe2\x00\x14ICC_PROFILE\x00\x02\x01abcd'; tail -c +21 plain.jpg; } >bad-icc.jpg
expect 0 "" -- pvimage info --json bad-icc.jpg
has out.txt '"metadataLeftOut": ['
has out.txt 'ICC profile: chunk 2 of 1 is out of range'

# Kept by default in JPEG and PNG, byte for byte.
for out in kept.jpg kept.png; do
  expect 0 "" -- pvimage convert tagged.jpg "$out"
  expect 0 "" -- pvimage info --json "$out"
  for want in '"make": "Cam"' '"orientation": 6' '"gps": true' '"xmp": {' '"bytes": 37'; do has out.txt "$want"; done
done
# --auto-orient turns the pixels and says orientation 1.
expect 0 "" -- pvimage convert --auto-orient tagged.jpg upright.png
expect 0 "" -- pvimage info upright.png
has out.txt "orientation: 1"
has out.txt "width: 64"
# --keep keeps what it names; --strip keeps nothing, and warns of a turned photo.
turned_warning="pvimage: warning: tagged.jpg: its EXIF orientation (6) is not kept, so the output shows turned (--auto-orient turns the pixels upright)"
expect 0 "$turned_warning" -- pvimage convert --keep xmp tagged.jpg xmp-only.png
expect 0 "" -- pvimage info --json xmp-only.png
has out.txt '"xmp": {'
grep -q '"exif"' out.txt && fail "--keep xmp kept EXIF"
expect 0 "$turned_warning" -- pvimage convert --strip tagged.jpg stripped.png
expect 0 "" -- pvimage info --json stripped.png
grep -q '"exif"\|"xmp"\|"density"' out.txt && fail "--strip kept a block: $(cat out.txt)"
expect 0 "" -- pvimage convert --strip --auto-orient tagged.jpg stripped-upright.png
expect 2 "pvimage: --keep and --strip cannot be given together (see pvimage convert --help)" \
  -- pvimage convert --strip --keep icc tagged.jpg x.png
expect 2 "pvimage: --keep wants all, none, or a comma-separated list of icc, exif and xmp, not 'gps' (see pvimage convert --help)" \
  -- pvimage convert --keep gps tagged.jpg x.png
# Formats without a place for them say so, once per run.
mkdir -p batch-in && cp tagged.jpg batch-in/a.jpg && cp tagged.jpg batch-in/b.jpg
expect 0 "pvimage: warning: BMP output keeps no ICC profile, EXIF or XMP: they are left out
pvimage: warning: batch-in${sep}a.jpg: its EXIF orientation (6) is not kept, so the output shows turned (--auto-orient turns the pixels upright)
pvimage: warning: batch-in${sep}b.jpg: its EXIF orientation (6) is not kept, so the output shows turned (--auto-orient turns the pixels upright)" \
  -- pvimage convert --quiet --to bmp batch-in batch-out
expect 0 "pvimage: warning: the library's own PNG writer (compression 0) keeps no ICC profile, EXIF or XMP: they are left out" \
  -- pvimage convert --compression 0 --auto-orient tagged.jpg library.png
# At the library's quality a JPEG keeps the blocks like any other quality
# (with nothing to keep it is the library's file: output_settings.sh).
expect 0 "" -- pvimage convert --quality 50 tagged.jpg q50-tagged.jpg
expect 0 "" -- pvimage info q50-tagged.jpg
has out.txt "make: Cam"

finish
