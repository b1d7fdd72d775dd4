#!/usr/bin/env bash
# The pvimage tool's checks: batches.
# Usage: batches.sh PVIMAGE PVIMAGE_SAMPLE (the environment: see ../helpers.sh)
# shellcheck source=tests/tool/helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/../helpers.sh" "$@"

# Fixtures that other sections make too.
bad_crc_png >bad-crc.png
no_ihdr_png >no-ihdr.png
pvimage convert --compression 0 sample.bmp copy.png
mkdir -p own && cp sample.bmp own/same.bmp

# A batch reports every failure and a summary with the time, and exits 1.
mkdir -p batch-in
cp bad-crc.png batch-in/a.png
cp no-ihdr.png batch-in/b.png
echo "checksums" >batch-in/SHA256SUMS
pvimage convert --jobs 2 batch-in batch-out >/dev/null 2>err.txt
[ $? -eq 1 ] || fail "a failed batch did not exit with status 1"
[ "$(sed -E 's/in [0-9]+\.[0-9]{2} s/in TIME/' err.txt)" = "pvimage: cannot read batch-in/a.png: PNG header refused: damaged or unsupported (its IHDR checksum is wrong)
pvimage: cannot read batch-in/b.png: PNG header refused: damaged or unsupported (no IHDR chunk first)
pvimage: 2 of 2 files failed, in TIME; skipped 1 file that is not an image" ] || fail "a failed batch reported: $(cat err.txt)"
[ -z "$(ls -A batch-out)" ] || fail "a failed batch left files in its output folder"
rm batch-in/a.png batch-in/b.png
expect 1 "pvimage: no images to convert; skipped 1 file that is not an image" -- pvimage convert batch-in batch-out

# A batch that succeeds writes one file per input under the input's name;
# files that are not images are skipped and counted, folders need --recursive.
mkdir -p good/deeper/deepest good/.hidden
cp sample.bmp good/one.bmp
cp sample.gif good/two.gif
cp copy.png good/three.png
cp sample.bmp good/deeper/four.bmp
cp sample.gif good/deeper/deepest/five.gif
cp sample.bmp good/.hidden/six.bmp
echo "read me" >good/README
expect 0 "" -- pvimage convert --to jpg --jobs 3 good good-out
grep -qE '^converted 3 files into good-out in [0-9]+\.[0-9]{2} s; skipped 1 file that is not an image, 1 folder \(--recursive converts it\)$' out.txt ||
  fail "batch summary: $(cat out.txt)"
[ "$(ls good-out | tr '\n' ' ')" = "one.jpg three.jpg two.jpg " ] || fail "batch wrote $(ls good-out)"
no_leftovers good-out
expect 0 "" -- pvimage convert --recursive --quiet --to bmp good deep-out
[ ! -s out.txt ] || fail "--quiet printed $(cat out.txt)"
[ "$(cd deep-out && find . -type f | sort | tr '\n' ' ')" = \
  "./deeper/deepest/five.bmp ./deeper/four.bmp ./one.bmp ./three.bmp ./two.bmp " ] ||
  fail "a recursive batch wrote $(cd deep-out && find . -type f | sort)"
# Paths from the root are paths on every platform, never options (on
# Windows "/name" is a path from the drive's root).
expect 0 "" -- pvimage convert --quiet --to bmp "$work/good" "$work/rooted-out"
[ "$(ls rooted-out | tr '\n' ' ')" = "one.bmp three.bmp two.bmp " ] || fail "a batch from /paths wrote $(ls rooted-out)"
expect 0 "" -- pvimage convert "$work/sample.bmp" "$work/rooted.png"
[ -f rooted.png ] || fail "convert of /paths wrote no rooted.png"
expect 1 "pvimage: cannot write clash/one.png: good/one.bmp is named twice" -- \
  pvimage convert good/one.bmp good/deeper/four.bmp own/same.bmp sample.bmp good/one.bmp clash
# Inputs that would write one output are refused before anything is
# written, both named; --keep-extension names the outputs a.bmp.png and
# a.gif.png instead.
mkdir -p ke-in && cp sample.bmp ke-in/a.bmp && cp sample.gif ke-in/a.gif
expect 1 "pvimage: cannot write ke-out/a.png: both ke-in/a.bmp and ke-in/a.gif would write it (--keep-extension keeps them apart)" \
  -- pvimage convert ke-in ke-out
[ ! -e ke-out ] || fail "a refused clash wrote $(ls ke-out)"
expect 0 "" -- pvimage convert --keep-extension --quiet ke-in ke-out
[ "$(ls ke-out | tr '\n' ' ')" = "a.bmp.png a.gif.png " ] || fail "--keep-extension wrote $(ls ke-out)"

# --skip-existing leaves the outputs that are there alone and counts them:
# an interrupted batch goes on where it stopped.
expect 0 "" -- pvimage convert --quiet good skip-out
rm skip-out/two.png && echo "kept" >skip-out/one.png
expect 0 "" -- pvimage convert --skip-existing good skip-out
grep -qE '^converted 1 file into skip-out in [0-9]+\.[0-9]{2} s; skipped 2 existing outputs, 1 file that is not an image, 1 folder \(--recursive converts it\)$' out.txt ||
  fail "--skip-existing summary: $(cat out.txt)"
[ "$(cat skip-out/one.png)" = "kept" ] && [ -f skip-out/two.png ] || fail "--skip-existing rewrote or missed an output"
expect 0 "" -- pvimage convert --skip-existing good skip-out
has out.txt "converted 0 files into skip-out in "
has out.txt "skipped 3 existing outputs"

# Outputs stay inside OUTDIR: OUTDIR itself may be a link, but a link below
# it is refused before anything is written, and never written through.
if native; then
  mkdir -p plant-in/sub plant-out elsewhere plant-real
  cp sample.bmp plant-in/sub/k.bmp && cp sample.bmp plant-in/top.bmp
  ln -s ../elsewhere plant-out/sub
  expect 1 "pvimage: cannot write plant-out/sub/k.png: plant-out/sub is a symbolic link; outputs stay inside plant-out" \
    -- pvimage convert --recursive plant-in plant-out
  [ -z "$(ls -A elsewhere)" ] && [ "$(ls plant-out)" = "sub" ] || fail "a batch wrote through a link below OUTDIR"
  ln -s plant-real plant-link
  expect 0 "" -- pvimage convert --recursive --quiet plant-in plant-link
  [ -f plant-real/sub/k.png ] && [ -f plant-real/top.png ] || fail "a batch into a linked OUTDIR wrote $(ls -R plant-real)"

  # In a folder, links are skipped and counted; --follow-links converts
  # links to files. A link named as an input is followed.
  mkdir -p links-in
  cp sample.bmp links-in/own.bmp
  ln -s ../sample.gif links-in/private.gif
  ln -s ../good links-in/folder
  expect 0 "" -- pvimage convert links-in links-out
  grep -qE '^converted 1 file into links-out in [0-9]+\.[0-9]{2} s; skipped 1 link to a folder, 1 link to a file \(--follow-links follows it\)$' out.txt ||
    fail "summary of a folder with links: $(cat out.txt)"
  [ "$(ls links-out | tr '\n' ' ')" = "own.png " ] || fail "links were converted: $(ls links-out)"
  expect 0 "" -- pvimage convert --follow-links --quiet links-in links-followed
  [ "$(ls links-followed | tr '\n' ' ')" = "own.png private.png " ] || fail "--follow-links wrote $(ls links-followed)"
  expect 0 "" -- pvimage convert --quiet links-in/private.gif links-in/own.bmp links-named
  [ "$(ls links-named | tr '\n' ' ')" = "own.png private.png " ] || fail "a link named as an input was not followed"
else
  skip "symbolic links in batches (Wine)"
fi

# A progress line on a terminal (here a pseudo-terminal), none with --quiet.
if native && command -v script >/dev/null; then
  script -qec "'$tool_program' convert --to png --jobs 2 good progress-out" /dev/null >progress.txt
  grep -q "3 of 3 done, 0 failed" progress.txt || fail "no progress line on a terminal: $(cat -v progress.txt)"
  script -qec "'$tool_program' convert --quiet --to png --jobs 2 good quiet-out" /dev/null >progress.txt
  ! grep -q "done" progress.txt || fail "--quiet still showed progress: $(cat -v progress.txt)"
else
  skip "the progress line (needs script(1) and a pseudo-terminal)"
fi

finish
