#!/usr/bin/env bash
# The pvimage tool's checks: why a file is refused.
# Usage: refused.sh PVIMAGE PVIMAGE_SAMPLE (the environment: see ../helpers.sh)
# shellcheck source=tests/tool/helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/../helpers.sh" "$@"

# One row per reason the tool works out; the library itself says only yes or no.
mkdir -p a-folder
printf 'GIF89' >short.gif
bad_crc_png >bad-crc.png
no_ihdr_png >no-ihdr.png
{ make_bmp 1 1 24 12; printf '\xff\xff\xff\x00'; } >os2.bmp
make_bmp 4 4 64 >bits64.bmp
make_bmp 20000 50 24 >wide.bmp
make_gif 65535 65535 1 >huge-screen.gif
progressive_head >progressive-cut.jpg
progressive_jpeg >progressive.jpg
pvimage convert --optimize sample.bmp whole.jpg  # the tables of the bytes cut below
head -c 400 whole.jpg >baseline-cut.jpg
# Frame 1 is 65535 pixels wide on an 8 x 8 screen.
{ printf 'GIF89a\x08\x00\x08\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff'
  printf '\x21\xf9\x04\x00\x0a\x00\x00\x00\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00'
  printf '\x21\xf9\x04\x00\x0a\x00\x00\x00\x2c\x00\x00\x00\x00\xff\xff\x01\x00\x00\x02\x02\x44\x01\x00\x3b'
} >bad-frame.gif
{ printf 'QBX\0'; printf '\0%.0s' {1..16}; cat text.txt; } >wraps-text.qbx
# Formats the library does not read, by their signatures.
{ printf 'RIFF\x24\0\0\0WEBPVP8 '; cat text.txt; } >photo.webp
{ printf 'II*\0\x08\0\0\0'; cat text.txt; } >scan.tif
{ printf '\0\0\0\x18ftypheic\0\0\0\0mif1heic'; cat text.txt; } >phone.heic
{ printf '\0\0\0\x1cftypavif\0\0\0\0avifmif1miaf'; cat text.txt; } >photo.avif
{ printf 'QBX\0'; printf '\0%.0s' {1..16}; cat photo.webp; } >wraps-webp.qbx
{ printf 'QBX\0'; printf '\0%.0s' {1..16}; cat bad-crc.png; } >wraps-bad-png.qbx

expect 1 "pvimage: cannot read missing.png: no such file or directory" -- pvimage convert missing.png out.png
expect 1 "pvimage: cannot read a-folder: is a directory" -- pvimage info a-folder
expect 1 "pvimage: cannot read text.txt: not an image this library recognises" -- pvimage info text.txt
expect 1 "pvimage: cannot read short.gif: too short to be an image (5 bytes)" -- pvimage info short.gif
expect 1 "pvimage: cannot read bad-crc.png: PNG header refused: damaged or unsupported (its IHDR checksum is wrong)" \
  -- pvimage info bad-crc.png
expect 1 "pvimage: cannot read no-ihdr.png: PNG header refused: damaged or unsupported (no IHDR chunk first)" \
  -- pvimage convert no-ihdr.png out.png
expect 1 "pvimage: cannot read os2.bmp: BMP header refused: damaged or unsupported (an OS/2 1.x header)" \
  -- pvimage info os2.bmp
expect 1 "pvimage: cannot read bits64.bmp: BMP header refused: damaged or unsupported (bit count 64)" \
  -- pvimage info bits64.bmp
expect 1 "pvimage: cannot read wide.bmp: 20000 x 50: sides above 16383 are not decoded" \
  -- pvimage convert wide.bmp out.png
expect 1 "pvimage: cannot read huge-screen.gif: 65535 x 65535: GIF screens above 4096 x 4096 are not decoded" \
  -- pvimage convert huge-screen.gif out.png
expect 1 "pvimage: cannot read progressive-cut.jpg: damaged or truncated data" -- pvimage convert progressive-cut.jpg out.png
expect 1 "pvimage: cannot read baseline-cut.jpg: damaged or truncated data" -- pvimage convert baseline-cut.jpg out.png
expect 1 "pvimage: cannot read bad-frame.gif: frame 1 reaches outside the 8 x 8 screen (its 65535 x 1 image at 0, 0)" \
  -- pvimage convert --frame 1 bad-frame.gif out.png
expect 1 "pvimage: cannot read bad-frame.gif: frame 1 reaches outside the 8 x 8 screen (its 65535 x 1 image at 0, 0)" \
  -- pvimage frames bad-frame.gif bad-frames
expect 1 "pvimage: cannot read bad-frame.gif: frame 1 reaches outside the 8 x 8 screen (its 65535 x 1 image at 0, 0)" \
  -- pvimage sheet bad-frame.gif bad-sheet.png
expect 1 "pvimage: cannot read wraps-text.qbx: the embedded image is not one this library recognises" \
  -- pvimage info wraps-text.qbx
expect 1 "pvimage: cannot read wraps-bad-png.qbx: embedded PNG header refused: damaged or unsupported (its IHDR checksum is wrong)" \
  -- pvimage info wraps-bad-png.qbx
expect 1 "pvimage: cannot read standard input: not an image this library recognises" -- pvimage info - <text.txt
expect 1 "pvimage: cannot read photo.webp: a WebP file, which this library does not read" -- pvimage info photo.webp
expect 1 "pvimage: cannot read scan.tif: a TIFF file, which this library does not read" -- pvimage convert scan.tif out.png
expect 1 "pvimage: cannot read phone.heic: a HEIF file, which this library does not read" -- pvimage info phone.heic
expect 1 "pvimage: cannot read photo.avif: an AVIF file, which this library does not read" -- pvimage info photo.avif
expect 1 "pvimage: cannot read standard input: an AVIF file, which this library does not read" -- pvimage info - <photo.avif
expect 1 "pvimage: cannot read wraps-webp.qbx: the embedded image is a WebP file, which this library does not read" \
  -- pvimage info wraps-webp.qbx
# A container whose image would start at byte 4 points inside its own header.
{ printf 'QBX\0'; printf '\0%.0s' {1..12}; le32 4; cat sample.bmp; } >offset4.qbx
expect 1 "pvimage: cannot read offset4.qbx: QBX header refused: damaged or unsupported (an embedded image at byte 4, inside the container header)" \
  -- pvimage info offset4.qbx
expect 1 "pvimage: cannot read offset4.qbx: the embedded image would start at byte 4, inside the container header" \
  -- pvimage unwrap offset4.qbx x.bin
# Devices and pipes have no size to read; their first bytes are what counts.
if native; then
  for device in /dev/zero /dev/urandom; do
    pvimage info "$device" >out.txt 2>err.txt
    grep -q "^pvimage: cannot read $device: " err.txt && ! grep -q "too short" err.txt ||
      fail "info $device: $(cat err.txt)"
  done
  expect 1 "pvimage: cannot read /dev/zero: not an image this library recognises" -- pvimage info /dev/zero
  pvimage info <(cat text.txt) >out.txt 2>err.txt
  has err.txt ": not an image this library recognises"
  expect 0 "" -- pvimage info <(cat sample.gif)
  has out.txt "frames: 5"
  expect 1 "pvimage: cannot read standard input: too short to be an image (0 bytes)" -- pvimage info - </dev/null
else
  skip "devices and pipes named as files (Wine)"
fi
[ ! -e out.png ] || fail "a refused input left an output"
if native && [ "$(id -u)" -ne 0 ]; then
  cp sample.bmp locked.bmp && chmod 000 locked.bmp
  expect 1 "pvimage: cannot read locked.bmp: permission denied" -- pvimage info locked.bmp
else
  skip "an unreadable file (root reads everything; Wine has no file modes)"
fi
# A size the library reports but does not decode is still information.
expect 0 "" -- pvimage info wide.bmp
has out.txt "notDecoded: 20000 x 50: sides above 16383 are not decoded"
expect 0 "" -- pvimage convert --frame 0 bad-frame.gif frame0.png
expect 0 "" -- pvimage convert progressive.jpg progressive.raw
[ "$(stat -c %s progressive.raw)" -eq 256 ] || fail "the whole progressive fixture does not decode to 8 x 8"

# Sizes are checked before anything is allocated: under a 1 GB address-space
# limit the 17 GB canvas of the huge screen would end in "out of memory".
if memory_limits_apply; then
  (ulimit -v 1000000; exec "$tool_program" convert huge-screen.gif out.png) 2>err.txt
  has err.txt "GIF screens above 4096 x 4096 are not decoded"
else
  skip "address-space limits (AddressSanitizer reserves more; Wine)"
fi

finish
