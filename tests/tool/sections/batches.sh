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
[ "$(sed -E 's/in [0-9]+\.[0-9]{2} s/in TIME/' err.txt)" = "pvimage: cannot read batch-in${sep}a.png: PNG header refused: damaged or unsupported (its IHDR checksum is wrong)
pvimage: cannot read batch-in${sep}b.png: PNG header refused: damaged or unsupported (no IHDR chunk first)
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
expect 1 "pvimage: cannot write clash${sep}one.png: good/one.bmp is named twice" -- \
  pvimage convert good/one.bmp good/deeper/four.bmp own/same.bmp sample.bmp good/one.bmp clash
# Inputs that would write one output are refused before anything is
# written, both named; --keep-extension names the outputs a.bmp.png and
# a.gif.png instead.
mkdir -p ke-in && cp sample.bmp ke-in/a.bmp && cp sample.gif ke-in/a.gif
expect 1 "pvimage: cannot write ke-out${sep}a.png: both ke-in${sep}a.bmp and ke-in${sep}a.gif would write it (--keep-extension keeps them apart)" \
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

# The folders may change while a job runs: a link swapped in for the
# output's folder at any step of a job never gets a byte outside OUTDIR (the
# job refuses it, or writes into the folder it holds, moved but inside
# OUTDIR), and a FIFO swapped in for a listed input is refused, not waited
# on. PVIMAGE_STOP_AT_STEP stops the tool at one step of each job; the
# check swaps the folder while it is stopped and continues it.
# stopped_at STEP COMMAND...: runs the tool's COMMAND in the background
# with the hook at STEP, waits until it stops there, and leaves its pid in
# $stopped (empty when it ended without stopping).
stopped_at() {
  local step=$1 state
  shift
  PVIMAGE_STOP_AT_STEP=$step "$tool_program" "$@" >race-out.txt 2>race-err.txt &
  stopped=$!
  for ((try = 0; try < 600; try++)); do
    state=$(ps -o stat= -p "$stopped" 2>/dev/null) || break
    [[ $state == T* ]] && return
    sleep 0.05
  done
  wait "$stopped"
  stopped=""
}
if native && command -v ps >/dev/null; then
  for row in "started refused" "decoded refused" "folder-opened moved" "temporary-created moved" "written moved"; do
    read -r step outcome <<<"$row"
    rm -rf race-in race-out race-victim && mkdir -p race-in/sub race-victim
    cp sample.bmp race-in/sub/a.bmp
    stopped_at "$step" convert --quiet --recursive --jobs 1 race-in race-out
    if [ -z "$stopped" ]; then
      fail "the batch never stopped at $step: $(cat race-err.txt)"
      continue
    fi
    mv race-out/sub race-out/moved && ln -s "$work/race-victim" race-out/sub
    kill -CONT "$stopped"
    wait "$stopped"
    got=$?
    [ -z "$(ls -A race-victim)" ] || fail "a link swapped in at $step got $(ls -A race-victim) outside OUTDIR"
    if [ "$outcome" = refused ]; then
      [ "$got" -eq 1 ] && grep -qF "pvimage: cannot write race-out/sub/a.png: race-out/sub is a symbolic link; outputs stay inside race-out" race-err.txt ||
        fail "a link swapped in at $step: status $got, $(cat race-err.txt)"
    else
      [ "$got" -eq 0 ] && [ "$(ls -A race-out/moved)" = "a.png" ] || fail "a link swapped in at $step: status $got, $(cat race-err.txt)"
    fi
    no_leftovers race-out
  done
  rm -rf race-in race-out race-victim && mkdir -p race-in
  cp sample.bmp race-in/a.bmp
  stopped_at started convert --quiet --jobs 1 race-in race-out
  if [ -n "$stopped" ]; then
    rm race-in/a.bmp && mkfifo race-in/a.bmp
    kill -CONT "$stopped"
    timeout 30 tail --pid="$stopped" -f /dev/null || { kill "$stopped"; fail "a FIFO swapped in for a listed input hung the batch"; }
    wait "$stopped"
    has race-err.txt "pvimage: cannot read race-in/a.bmp: it is a FIFO now, no longer the regular file the batch planned"
  else
    fail "the batch never stopped before its job: $(cat race-err.txt)"
  fi
else
  skip "folders swapped during a job (needs a native tool and ps)"
fi

# On a folder blind to case (a FUSE exFAT image here) outputs that differ
# only in case are one file: the batch refuses them before any work, both
# inputs named, as it refuses equal names.
exfat_reason=""
if ! native; then
  exfat_reason="Wine"
elif [ "$(id -u)" -ne 0 ] || [ ! -e /dev/fuse ]; then
  exfat_reason="needs root and /dev/fuse"
elif ! command -v mkfs.exfat >/dev/null || ! command -v mount.exfat-fuse >/dev/null || ! command -v losetup >/dev/null; then
  exfat_reason="needs exfatprogs, exfat-fuse and losetup"
fi
if [ -z "$exfat_reason" ]; then
  truncate -s 8M exfat.img && mkfs.exfat exfat.img >/dev/null 2>&1 && loop=$(losetup -f --show exfat.img 2>/dev/null) || loop=""
  mkdir -p exfat
  if [ -n "$loop" ] && mount.exfat-fuse "$loop" exfat >/dev/null 2>&1; then
    mkdir -p case-a case-b
    cp copy.png case-a/Photo.png && cp copy.png case-b/photo.png
    expect 1 "pvimage: cannot write exfat/out/photo.bmp: both case-a/Photo.png and case-b/photo.png would write it" \
      -- pvimage convert --to bmp case-a/Photo.png case-b/photo.png exfat/out
    cp copy.png case-a/A.PNG && cp copy.png case-a/a.png
    expect 1 "pvimage: cannot write exfat/kept/a.png.bmp: both case-a/A.PNG and case-a/a.png would write it" \
      -- pvimage convert --to bmp --keep-extension case-a/A.PNG case-a/a.png exfat/kept
    [ -z "$(find exfat/out exfat/kept -type f)" ] || fail "a case clash on exFAT wrote $(find exfat/out exfat/kept -type f)"
    expect 0 "" -- pvimage convert --quiet --to bmp case-a/Photo.png case-a/A.PNG exfat/apart
    [ "$(ls exfat/apart | tr '\n' ' ')" = "A.bmp Photo.bmp " ] || fail "exFAT batch wrote $(ls exfat/apart)"
    umount exfat
  else
    skip "a case-blind folder (the exFAT image did not mount)"
  fi
  [ -z "$loop" ] || losetup -d "$loop"
else
  skip "a case-blind folder ($exfat_reason)"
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
