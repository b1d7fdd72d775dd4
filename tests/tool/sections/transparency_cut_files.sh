#!/usr/bin/env bash
# The pvimage tool's checks: transparency, and files that end early.
# Usage: transparency_cut_files.sh PVIMAGE PVIMAGE_SAMPLE (the environment: see ../helpers.sh)
# shellcheck source=tests/tool/helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/../helpers.sh" "$@"

# Fixtures that other sections make too.
clear_gif >clear.gif
pvimage convert --compression 0 sample.bmp copy.png
pvimage convert sample.bmp copy.jpg

# transparency: whether the decoded pixels can be transparent, beside the
# library's hasAlpha (PNG colour types with alpha only). One row per cause.
gif_head() { printf 'GIF89a'; le16 "$1"; le16 "$2"; printf '\x80\x00\x00\x00\x00\x00\xff\xff\xff'; }
one_pixel_image() { printf '\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00'; }
{ gif_head 1 1; printf '\x21\xf9\x04\x00\x0a\x00\x00\x00'; one_pixel_image; printf '\x3b'; } >opaque.gif
{ gif_head 1 1; printf '\x21\xf9\x04\x08\x0a\x00\x00\x00'; one_pixel_image
  printf '\x21\xf9\x04\x00\x0a\x00\x00\x00'; one_pixel_image; printf '\x3b'; } >dispose-background.gif
make_gif 4 4 1 >small-first.gif
{ gif_head 1 1; printf '\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44'; } >cut.gif
{ make_bmp 4 4 24; printf '\x80%.0s' {1..24}; } >cut.bmp
{ make_bmp 4 4 24; printf '\x80%.0s' {1..48}; } >whole.bmp
while IFS='|' read -r file fields; do
  expect 0 "" -- pvimage info "$file"
  IFS=';' read -ra wants <<<"$fields"
  for want in "${wants[@]}"; do has out.txt "$want"; done
done <<'EOF'
sample.bmp|hasAlpha: 0;transparency: false;frames: 1
whole.bmp|transparency: false
cut.bmp|transparency: true;truncated: 2 of 4 rows
copy.jpg|transparency: false;frames: 1
copy.png|hasAlpha: 1;transparency: true
opaque.gif|hasAlpha: 0;transparency: false;frames: 1
clear.gif|hasAlpha: 0;transparency: true
dispose-background.gif|transparency: true;frames: 2
small-first.gif|transparency: true
cut.gif|transparency: true;truncated: frame 0 ends early; the rows that arrived of its 1 are drawn
EOF
expect 0 "" -- pvimage info --json sample.bmp clear.gif
has out.txt '"transparency": false'
has out.txt '"transparency": true'
has out.txt '"frames": 1'
! grep -q truncated out.txt || fail "info on whole files says truncated: $(cat out.txt)"

# A file that ends early decodes the rows that arrived, with a warning.
expect 0 "pvimage: warning: cut.bmp: truncated: 2 of 4 rows" -- pvimage convert cut.bmp cut.png
expect 0 "pvimage: warning: cut.gif: truncated: frame 0 ends early; the rows that arrived of its 1 are drawn" -- \
  pvimage convert cut.gif cut-gif.png
expect 0 "pvimage: warning: cut.bmp: truncated: 2 of 4 rows" -- pvimage frames cut.bmp cut-frames
expect 0 "pvimage: warning: cut.bmp: truncated: 2 of 4 rows" -- pvimage sheet cut.bmp cut-sheet.png
mkdir -p cut-in && cp cut.bmp cut-in/a.bmp && cp whole.bmp cut-in/b.bmp && cp cut.bmp cut-in/c.bmp
expect 0 "pvimage: warning: cut-in${sep}a.bmp: truncated: 2 of 4 rows
pvimage: warning: cut-in${sep}c.bmp: truncated: 2 of 4 rows" -- pvimage convert --quiet --jobs 2 cut-in cut-out
expect 0 "" -- pvimage convert whole.bmp whole.png
# An opaque GIF written as JPEG warns of nothing; a GIF frame 0 smaller than
# its screen leaves transparent pixels, which JPEG loses.
expect 0 "" -- pvimage convert opaque.gif opaque-gif.jpg
expect 0 "pvimage: warning: small-first.gif has transparent pixels: JPEG has no alpha, so they turn opaque" -- \
  pvimage convert small-first.gif small-first.jpg

# Files of the shared corpus, where it is given.
corpus=${PVIMAGE_CORPUS:-}
if [ -n "$corpus" ] && [ -f "$corpus/png/pngsuite/tbrn2c08.png" ] && [ -f "$corpus/gif/pillow/test_extents.gif" ]; then
  expect 0 "" -- pvimage info "$corpus/png/pngsuite/tbrn2c08.png"
  has out.txt "hasAlpha: 0"
  has out.txt "transparency: true"
  expect 0 "pvimage: warning: $corpus/png/pngsuite/tbrn2c08.png has transparent pixels: a BMP stores its alpha, but reads back opaque" \
    -- pvimage convert "$corpus/png/pngsuite/tbrn2c08.png" trns.bmp
  expect 0 "" -- pvimage info "$corpus/png/pngsuite/basn2c08.png"
  has out.txt "transparency: false"
  expect 1 "pvimage: cannot read $corpus/gif/pillow/test_extents.gif: frame 1 reaches outside the 100 x 100 screen (its 100 x 100 image at 50, 50)" \
    -- pvimage sheet "$corpus/gif/pillow/test_extents.gif" extents.png
else
  skip "corpus files (PVIMAGE_CORPUS not given)"
fi

finish
