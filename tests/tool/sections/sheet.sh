#!/usr/bin/env bash
# The pvimage tool's checks: sheet.
# Usage: sheet.sh PVIMAGE PVIMAGE_SAMPLE (the environment: see ../helpers.sh)
# shellcheck source=tests/tool/helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/../helpers.sh" "$@"

# Fixtures that other sections make too.
make_gif 65535 65535 1 >huge-screen.gif

expect 0 "" -- pvimage sheet sample.gif sheet.png
expect 0 "" -- pvimage info sheet.png
has out.txt "width: 216"
# A sheet named as a container is one, around the format before .qbx.
expect 0 "" -- pvimage sheet sample.gif sheet.png.qbx
expect 0 "" -- pvimage info sheet.png.qbx
has out.txt "format: QBX"
# The sheet's size comes from the frame count and the screen before any
# frame is kept: 16 or 300 one-pixel frames on a 4096 x 4096 screen are
# refused at once (they used to take 1.2 GB, and 20 GB or std::bad_alloc).
make_gif 4096 4096 16 >screen16.gif
make_gif 4096 4096 300 >screen300.gif
expect 1 "pvimage: cannot write s16.png: a sheet of 16 frames in cells of 4096 x 4096 would be 16414 x 16470 pixels, more than the 16383 a side that the writers take" \
  -- pvimage sheet screen16.gif s16.png
expect 1 "pvimage: cannot write s300.png: a sheet of 300 frames in cells of 4096 x 4096 would be 73842 x 69978 pixels, more than the 16383 a side that the writers take" \
  -- pvimage sheet screen300.gif s300.png
expect 1 "pvimage: cannot read huge-screen.gif: 65535 x 65535: GIF screens above 4096 x 4096 are not decoded" \
  -- pvimage sheet huge-screen.gif huge-sheet.png
[ ! -e s16.png ] && [ ! -e s300.png ] && [ ! -e huge-sheet.png ] || fail "a refused sheet left its output"
# One frame and the sheet at a time: four 4096 x 4096 frames in two columns
# make a 270 MB sheet, which fits in 600 MB beside one 64 MB frame and the
# library's canvas, but not beside all four frames.
make_gif 4096 4096 4 >screen4.gif
if memory_limits_apply; then
  (ulimit -v 600000; exec "$tool_program" sheet --columns 2 screen4.gif s4.raw) 2>err.txt
  [ $? -eq 0 ] || fail "a sheet of four large frames under 600 MB: $(cat err.txt)"
  [ "$(stat -c %s s4.raw 2>/dev/null)" = $((8210 * 8238 * 4)) ] || fail "s4.raw is not 8210 x 8238 pixels"
  rm -f s4.raw
else
  skip "the sheet under an address-space limit (AddressSanitizer reserves more; Wine)"
fi

finish
