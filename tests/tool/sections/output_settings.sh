#!/usr/bin/env bash
# The pvimage tool's checks: output settings.
# Usage: output_settings.sh PVIMAGE PVIMAGE_SAMPLE (the environment: see ../helpers.sh)
# shellcheck source=tests/tool/helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/../helpers.sh" "$@"

# make_halves WIDTH HEIGHT: a 24-bit BMP, white on the left half, black on the right.
make_halves() {
  local row y
  printf 'BM'; le32 $((54 + $1 * $2 * 3)); le32 0; le32 54; le32 40; le32 "$1"; le32 "$2"; le16 1; le16 24
  le32 0; le32 $(($1 * $2 * 3)); le32 0; le32 0; le32 0; le32 0
  for ((y = 0; y < $2; y++)); do
    printf '\xff\xff\xff%.0s' $(seq $(($1 / 2)))
    printf '\x00\x00\x00%.0s' $(seq $(($1 / 2)))
  done
}
# make_ramp: a 256 x 1 24-bit BMP whose pixels run through every grey level.
make_ramp() {
  local level
  printf 'BM'; le32 $((54 + 768)); le32 0; le32 54; le32 40; le32 256; le32 1; le16 1; le16 24
  le32 0; le32 768; le32 0; le32 0; le32 0; le32 0
  for ((level = 0; level < 256; level++)); do
    printf "\\x$(printf %02x "$level")%.0s" 1 2 3
  done
}
# with_orientation VALUE < JPEG: the JPEG with an EXIF block (big-endian
# TIFF, one directory entry) naming orientation VALUE right behind its SOI.
with_orientation() {
  local jpeg
  jpeg=$(mktemp -p .)
  cat >"$jpeg"
  head -c 2 "$jpeg"
  printf '\xff\xe1\x00\x22Exif\x00\x00MM\x00\x2a\x00\x00\x00\x08\x00\x01'
  printf "\\x01\\x12\\x00\\x03\\x00\\x00\\x00\\x01\\x00\\x0$1\\x00\\x00\\x00\\x00\\x00\\x00"
  tail -c +3 "$jpeg"
  rm -f "$jpeg"
}
# pixel RAW WIDTH X Y: the blue byte of pixel (X, Y) of a .raw file.
pixel() { od -An -tu1 -j $(((($4 * $2) + $3) * 4)) -N1 "$1" | tr -d ' '; }

make_halves 32 16 >halves.bmp
make_ramp >ramp.bmp
# PNG is deflated by default, in the smallest colour type (a palette where
# at most 256 colours take fewer bytes so); --compression 0 is the library's
# writer (RGBA, stored).
expect 0 "" -- pvimage convert --compression 0 sample.bmp stored.png
expect 0 "" -- pvimage convert sample.bmp deflated.png
[ "$(stat -c %s deflated.png)" -lt $(($(stat -c %s stored.png) / 2)) ] ||
  fail "the default PNG ($(stat -c %s deflated.png) bytes) is not deflated ($(stat -c %s stored.png) stored)"
expect 0 "" -- pvimage convert --compression 9 sample.bmp level9.png
cmp -s deflated.png level9.png && fail "--compression 9 wrote the bytes of level 6"
while IFS='|' read -r colour input options; do
  expect 0 "" -- pvimage convert $options "$input" reduced.png
  expect 0 "" -- pvimage info --json reduced.png
  has out.txt "\"colourType\": $colour"
done <<'CASES'
2|sample.bmp
3|halves.bmp
0|ramp.bmp
2|stored.png
3|sample.gif|--frame 3
CASES
# Two colours: one bit a pixel.
expect 0 "" -- pvimage convert halves.bmp two.png
expect 0 "" -- pvimage info --json two.png
has out.txt '"bitDepth": 1'
expect 0 "" -- pvimage convert two.png two.raw
expect 0 "" -- pvimage convert halves.bmp halves.raw
cmp -s two.raw halves.raw || fail "a two-colour palette PNG changed the pixels"
expect 0 "" -- pvimage convert sample.bmp deflated.png.qbx
expect 0 "" -- pvimage info --json deflated.png.qbx
has out.txt '"colourType": 2'
# JPEG at quality 90 by default; 50 is the library's writer.
expect 0 "" -- pvimage convert sample.bmp q90.jpg
expect 0 "" -- pvimage convert --quality 90 sample.bmp q90again.jpg
expect 0 "" -- pvimage convert --quality 50 sample.bmp q50.jpg
cmp -s q90.jpg q90again.jpg || fail "the default JPEG quality is not 90"
[ "$(stat -c %s q90.jpg)" -gt "$(stat -c %s q50.jpg)" ] || fail "quality 90 is no larger than quality 50"
for bad in "--quality 0|--quality wants a whole number from 1 to 100, not '0'" \
           "--compression 10|--compression wants a whole number from 0 to 9, not '10'" \
           "--resize 10|--resize wants WIDTHxHEIGHT, each from 1 to 16383, not '10'" \
           "--fit x|--fit wants WIDTHxHEIGHT, WIDTHx or xHEIGHT, each from 1 to 16383, not 'x'" \
           "--fit 10x --resize 5x5|--resize and --fit cannot be given together"; do
  expect 2 "pvimage: ${bad#*|} (see pvimage convert --help)" -- pvimage convert ${bad%%|*} sample.bmp bad.png
done
[ ! -e bad.png ] || fail "a refused setting left its output"

# Resize and fit, in single and batch conversion and in sheet and frames
# (sample.bmp is 96 x 64, sample.gif 64 x 48).
while IFS='|' read -r options want; do
  expect 0 "" -- pvimage convert $options sample.bmp sized.png
  [ "$(size_of sized.png)" = "$want" ] || fail "convert $options gave $(size_of sized.png), not $want"
done <<'CASES'
--fit 256x|96x64
--fit 48x|48x32
--fit x16|24x16
--fit 30x30|30x20
--fit 1000x1000|96x64
--resize 200x10|200x10
--resize 7x7|7x7
CASES
mkdir -p fit-in && cp sample.bmp fit-in/a.bmp && cp halves.bmp fit-in/b.bmp
expect 0 "" -- pvimage convert --quiet --fit 16x --to jpg fit-in fit-out
[ "$(size_of fit-out/a.jpg) $(size_of fit-out/b.jpg)" = "16x11 16x8" ] ||
  fail "a batch --fit 16x gave $(size_of fit-out/a.jpg) and $(size_of fit-out/b.jpg)"
expect 0 "" -- pvimage sheet --columns 5 sample.gif full-sheet.png
expect 0 "" -- pvimage sheet --columns 5 --fit 32x sample.gif small-sheet.png
[ "$(size_of full-sheet.png)" != "$(size_of small-sheet.png)" ] || fail "sheet --fit 32x kept the cell size"
expect 0 "" -- pvimage frames --fit x12 sample.gif fit-frames
[ "$(size_of fit-frames/sample_000.png)" = "16x12" ] || fail "frames --fit x12 gave $(size_of fit-frames/sample_000.png)"
# A GIF's frames come out as palette PNGs, with the pixels they had.
expect 0 "" -- pvimage frames sample.gif gif-frames
expect 0 "" -- pvimage info --json gif-frames/sample_002.png
has out.txt '"colourType": 3'
expect 0 "" -- pvimage convert gif-frames/sample_002.png from-png.raw
expect 0 "" -- pvimage convert --frame 2 sample.gif from-gif.raw
cmp -s from-png.raw from-gif.raw || fail "a GIF frame written as a palette PNG changed its pixels"

# EXIF orientation: reported by info, applied by --auto-orient only.
expect 0 "" -- pvimage convert halves.bmp halves.jpg
with_orientation 6 <halves.jpg >turned.jpg
expect 0 "" -- pvimage info turned.jpg
has out.txt "orientation: 6"
expect 0 "" -- pvimage info --json turned.jpg
has out.txt '"orientation": 6'
expect 0 "" -- pvimage info halves.jpg
grep -q orientation out.txt && fail "a JPEG without EXIF reports an orientation"
expect 0 "" -- pvimage convert turned.jpg stays.raw
[ "$(stat -c %s stays.raw)" = $((32 * 16 * 4)) ] || fail "without --auto-orient the pixels changed"
# Turned a quarter clockwise, the white left half becomes the top half.
expect 0 "" -- pvimage convert --auto-orient turned.jpg upright.raw
[ "$(stat -c %s upright.raw)" = $((16 * 32 * 4)) ] || fail "--auto-orient did not turn a 32 x 16 picture"
[ "$(pixel upright.raw 16 8 4)" -gt 200 ] && [ "$(pixel upright.raw 16 8 28)" -lt 50 ] ||
  fail "--auto-orient 6: top $(pixel upright.raw 16 8 4), bottom $(pixel upright.raw 16 8 28)"
expect 0 "" -- pvimage convert --auto-orient --fit x8 turned.jpg upright.png
[ "$(size_of upright.png)" = "4x8" ] || fail "--auto-orient --fit x8 gave $(size_of upright.png)"
with_orientation 3 <halves.jpg >half-round.jpg
expect 0 "" -- pvimage convert --auto-orient half-round.jpg half-round.raw
[ "$(pixel half-round.raw 32 4 8)" -lt 50 ] && [ "$(pixel half-round.raw 32 28 8)" -gt 200 ] ||
  fail "--auto-orient 3 did not swap the halves"
expect 0 "" -- pvimage wrap turned.jpg wrapped.qbx
expect 0 "" -- pvimage convert --auto-orient wrapped.qbx upright-from-container.raw
cmp -s upright.raw upright-from-container.raw || fail "--auto-orient ignored a container's JPEG"

finish
