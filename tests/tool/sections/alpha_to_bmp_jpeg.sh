#!/usr/bin/env bash
# The pvimage tool's checks: transparency written as BMP or JPEG.
# Usage: alpha_to_bmp_jpeg.sh PVIMAGE PVIMAGE_SAMPLE (the environment: see ../helpers.sh)
# shellcheck source=tests/tool/helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/../helpers.sh" "$@"

# A 2 x 1 GIF whose pixels are transparent: a BMP stores the alpha but the
# library reads every BMP back opaque, and JPEG has none; said once per run.
clear_gif >clear.gif
expect 0 "" -- pvimage convert clear.gif clear.png
expect 0 "pvimage: warning: clear.png has transparent pixels: a BMP stores its alpha, but reads back opaque" -- \
  pvimage convert clear.png clear.bmp
expect 0 "pvimage: warning: clear.png has transparent pixels: JPEG has no alpha, so they turn opaque" -- \
  pvimage convert clear.png clear.jpg
expect 0 "" -- pvimage convert clear.bmp back.png
expect 0 "" -- pvimage convert back.png back.raw
[ "$(od -An -tu1 -j3 -N1 back.raw | tr -d ' ')" = 255 ] || fail "a BMP read back kept its alpha: $(od -An -tx1 back.raw)"
mkdir -p clear-in && cp clear.gif clear-in/a.gif && cp clear.gif clear-in/b.gif && cp sample.bmp clear-in/c.bmp
expect 0 "pvimage: warning: clear-in${sep}a.gif has transparent pixels: a BMP stores its alpha, but reads back opaque" -- \
  pvimage convert --quiet --to bmp --jobs 1 clear-in clear-out
expect 0 "" -- pvimage convert sample.bmp opaque.jpg

finish
