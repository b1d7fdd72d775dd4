#!/usr/bin/env bash
# The pvimage tool's checks: round trips on the generated images.
# Usage: round_trips.sh PVIMAGE PVIMAGE_SAMPLE (the environment: see ../helpers.sh)
# shellcheck source=tests/tool/helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/../helpers.sh" "$@"

# Fixtures that other sections make too.
pvimage convert sample.bmp sample.raw
pvimage convert --compression 0 sample.bmp copy.png
pvimage convert sample.bmp copy.jpg

# The decoded pixels of a lossless copy equal those of the original: .raw
# holds them byte for byte.
expect 0 "" -- pvimage convert sample.bmp copy.bmp
expect 0 "" -- pvimage convert copy.bmp copy.raw
cmp -s sample.raw copy.raw || fail "BMP -> BMP changed the pixels"
expect 0 "" -- pvimage convert copy.png png.raw
cmp -s sample.raw png.raw || fail "BMP -> PNG changed the pixels"

# JPEG is lossy: the copy reads back at the same size, and close to the original.
expect 0 "" -- pvimage convert copy.jpg jpg.raw
# Mean absolute difference per byte (alpha included, which stays 255).
difference=$(paste <(od -An -v -tu1 -w1 sample.raw) <(od -An -v -tu1 -w1 jpg.raw) |
  awk '{ d = $1 - $2; s += d < 0 ? -d : d } END { printf "%d", s / NR }')
[ "$difference" -le 6 ] || fail "the JPEG copy differs from the original by $difference on average"

# Containers: wrap and unwrap give back the very bytes; the metadata reads back.
expect 0 "" -- pvimage wrap --nine 1,2,3,4 --key 0a0B0c0D --uv 0,0,48,32 --user1 7 --user2 65535 sample.bmp s.qbx
expect 0 "" -- pvimage unwrap s.qbx unwrapped.bmp
cmp -s sample.bmp unwrapped.bmp || fail "wrap then unwrap changed the image"
expect 0 "" -- pvimage info --json s.qbx
for want in '"format": "QBX"' '"userValue1": 7' '"userValue2": 65535' '"nineGrid": [1, 2, 3, 4]' \
            '"key": "0A0B0C0D"' '[0, 0, 48, 32]' '"embedded": {' '"bitCount": 24'; do
  has out.txt "$want"
done
printf 'hello' >note.bin
expect 0 "" -- pvimage convert --chunk NOTE:note.bin sample.bmp wrapped.png.qbx
expect 0 "" -- pvimage info --json wrapped.png.qbx
has out.txt '"tag": "NOTE"'
has out.txt '"bytes": 13'
expect 0 "" -- pvimage info wrapped.png.qbx
has out.txt "tag=NOTE bytes=13"
expect 0 "" -- pvimage unwrap wrapped.png.qbx inner.png
expect 0 "" -- pvimage convert inner.png inner.raw
cmp -s sample.raw inner.raw || fail "convert into a container changed the pixels"

# A frame delay makes the container's rectangles its frames.
expect 0 "" -- pvimage wrap --uv 0,0,48,32 --uv 48,32,96,64 --delay 150 sample.bmp anim.qbx
expect 0 "" -- pvimage convert --frame 1 anim.qbx rect1.raw
[ "$(stat -c %s rect1.raw)" -eq $((48 * 32 * 4)) ] || fail "frame 1 of a rectangle animation is not 48 x 32"
# Its rows are those of the image's lower right quarter.
for ((y = 0; y < 32; y++)); do
  cmp -s <(tail -c +$(((32 + y) * 96 * 4 + 48 * 4 + 1)) sample.raw | head -c $((48 * 4))) \
    <(tail -c +$((y * 48 * 4 + 1)) rect1.raw | head -c $((48 * 4))) || { fail "row $y of rectangle 1 differs"; break; }
done
expect 0 "" -- pvimage frames anim.qbx rects
[ "$(ls rects | tr '\n' ' ')" = "anim_000.png anim_001.png " ] || fail "frames of anim.qbx: $(ls rects)"
expect 0 "" -- pvimage sheet anim.qbx anim-sheet.png
# A delay of 0 is what the container stores for no animation: no delay at all.
expect 0 "" -- pvimage wrap --uv 0,0,48,32 --delay 0 sample.bmp still0.qbx
expect 0 "" -- pvimage wrap --uv 0,0,48,32 sample.bmp still.qbx
cmp -s still0.qbx still.qbx || fail "--delay 0 wrote another container than no --delay"

# A still image has frame 0 only.
expect 1 "pvimage: cannot read sample.bmp: there is only frame 0" -- pvimage convert --frame 1 sample.bmp x.png
[ ! -e x.png ] || fail "a failed convert left its output"

# GIF: frames by time with and without looping.
expect 0 "" -- pvimage frames --at 0.35 sample.gif at
expect 0 "" -- pvimage frames --at 1.25 sample.gif at-looped
expect 0 "" -- pvimage frames --at 1.25 --no-loop sample.gif at-once
[ "$(ls at at-looped at-once | grep png | tr '\n' ' ')" = "sample_002.png sample_000.png sample_004.png " ] ||
  fail "frames --at chose $(ls at at-looped at-once | grep png | tr '\n' ' ')"
expect 1 "pvimage: cannot read sample.gif: there is no frame 5 (the image has 5)" -- \
  pvimage convert --frame 5 sample.gif x.png

finish
