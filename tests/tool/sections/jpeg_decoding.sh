#!/usr/bin/env bash
# The pvimage tool's checks: how a JPEG is decoded. --fit and --resize decode
# it at 1/2, 1/4 or 1/8 of its size where the resize still reduces it by 2
# or more on both sides, so the output is that scaled decode resized, at the
# size the full-size decode would give; --dct accurate gives the pixels of
# libjpeg's accurate integer DCT. djpeg (Debian's libjpeg-turbo-progs) is the
# reference for both.
# Usage: jpeg_decoding.sh PVIMAGE PVIMAGE_SAMPLE (the environment: see ../helpers.sh)
# shellcheck source=tests/tool/helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/../helpers.sh" "$@"

for command in convert frames sheet; do
  expect 2 "pvimage: --dct wants fast or accurate, not 'slow' (see pvimage $command --help)" -- \
    pvimage "$command" --dct slow sample.bmp bad.png
done
# Other formats have no DCT: their pixels stay as they are.
expect 0 "" -- pvimage convert sample.bmp plain.raw
expect 0 "" -- pvimage convert --dct accurate sample.bmp accurate.raw
cmp -s plain.raw accurate.raw || fail "--dct accurate changed a BMP's pixels"

# same_pixels A B: the two images decode to the same BGRA rows (their
# metadata may differ: a BMP carries none of a JPEG's).
same_pixels() {
  pvimage convert "$1" a-pixels.raw >/dev/null 2>&1 && pvimage convert "$2" b-pixels.raw >/dev/null 2>&1 &&
    cmp -s a-pixels.raw b-pixels.raw
}

# A 400 x 300 photo; --fit and --resize give each size the full-size
# decode would, at the scale the table says.
expect 0 "" -- pvimage convert --resize 400x300 sample.bmp photo.jpg
if command -v djpeg >/dev/null; then
  while IFS='|' read -r options scale size; do
    for dct in fast accurate; do
      # djpeg's own names for the two DCTs.
      method=$([ "$dct" = fast ] && echo fast || echo int)
      expect 0 "" -- pvimage convert --dct "$dct" $options photo.jpg shrunk.png
      [ "$(size_of shrunk.png)" = "$size" ] || fail "$options gave $(size_of shrunk.png), not $size"
      djpeg -dct "$method" -scale "1/$scale" -bmp photo.jpg >scaled.bmp || fail "djpeg refused photo.jpg"
      expect 0 "" -- pvimage convert --resize "$size" scaled.bmp expected.png
      same_pixels shrunk.png expected.png || fail "--dct $dct $options is not djpeg's 1/$scale decode resized"
    done
  done <<'CASES'
--fit 24x|8|24x18
--fit 25x|4|25x19
--fit 100x100|2|100x75
--fit 101x|1|101x76
--resize 50x30|4|50x30
--resize 40x150|1|40x150
--resize 800x600|1|800x600
CASES
  # The batch, frames and sheet decode the same way.
  mkdir -p photos && cp photo.jpg photos/a.jpg
  djpeg -dct fast -scale 1/8 -bmp photo.jpg >eighth.bmp
  expect 0 "" -- pvimage convert --quiet --fit 24x --to png photos batch-out
  expect 0 "" -- pvimage convert --resize 24x18 eighth.bmp expected.png
  same_pixels batch-out/a.png expected.png || fail "a batch --fit 24x is not djpeg's 1/8 decode resized"
  expect 0 "" -- pvimage frames --fit 24x photo.jpg frames-out
  same_pixels frames-out/photo_000.png expected.png || fail "frames --fit 24x is not djpeg's 1/8 decode resized"
  expect 0 "" -- pvimage sheet --fit 24x photo.jpg sheet.png
  expect 0 "" -- pvimage sheet --resize 24x18 eighth.bmp expected-sheet.png
  same_pixels sheet.png expected-sheet.png || fail "sheet --fit 24x is not djpeg's 1/8 decode resized"
  # Inside a container too.
  expect 0 "" -- pvimage wrap photo.jpg photo.qbx
  expect 0 "" -- pvimage convert --fit 24x photo.qbx from-container.png
  same_pixels from-container.png expected.png ||
    fail "--fit 24x of a container's JPEG is not djpeg's 1/8 decode resized"

  # --dct accurate gives djpeg -dct int's pixels on the corpus' JPEGs (CMYK
  # aside: the decoder turns CMYK samples into BGRA its own way).
  corpus=${PVIMAGE_CORPUS:-}
  if [ -n "$corpus" ] && [ -d "$corpus/jpeg" ]; then
    # One batch each way (a program start costs much under an emulator).
    mkdir -p corpus-jpegs references
    n=0
    while IFS= read -r -d '' file; do
      grep -qi cmyk <<<"$file" && continue
      # Only the files djpeg decodes.
      djpeg -dct int -bmp "$file" >"references/$n.bmp" 2>/dev/null || { rm -f "references/$n.bmp"; continue; }
      cp "$file" "corpus-jpegs/$n.jpg"
      n=$((n + 1))
    done < <(find "$corpus/jpeg" -type f \( -iname '*.jpg' -o -iname '*.jpeg' \) -print0 | sort -z)
    # A file the library refuses fails its batch and has no output.
    pvimage convert --quiet --dct accurate --to raw corpus-jpegs accurate-out >/dev/null 2>&1
    expect 0 "" -- pvimage convert --quiet --to raw references reference-out
    compared=0
    for mine in accurate-out/*.raw; do
      cmp -s "$mine" "reference-out/$(basename "$mine")" ||
        fail "--dct accurate of corpus-jpegs/$(basename "$mine" .raw).jpg is not djpeg -dct int's"
      compared=$((compared + 1))
    done
    [ "$compared" -ge 50 ] || fail "only $compared corpus JPEGs compared with djpeg"
    # The fast DCT, the default, is not the accurate one.
    expect 0 "" -- pvimage convert "$corpus/jpeg/pillow/flower.jpg" fast.raw
    expect 0 "" -- pvimage convert --dct accurate "$corpus/jpeg/pillow/flower.jpg" int.raw
    cmp -s fast.raw int.raw && fail "--dct accurate gave the fast DCT's pixels"
  else
    skip "--dct accurate against djpeg on the corpus (PVIMAGE_CORPUS not given)"
  fi
else
  skip "scaled decodes and the accurate DCT against djpeg (no djpeg: libjpeg-turbo-progs)"
fi

finish
