#!/usr/bin/env bash
# The pvimage tool's checks: every kind of path a Windows user gives (a
# network share \\server\share, the verbatim forms \\?\C:\ and
# \\?\UNC\server\share) and paths of 260 characters and more, for one file,
# a batch, frames and sheet; the paths the tool joins keep the form given.
# Usage: windows_paths.sh PVIMAGE PVIMAGE_SAMPLE (the environment: see ../helpers.sh)
# shellcheck source=tests/tool/helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/../helpers.sh" "$@"

# check_forms ROOT TAG: ROOT names the folder share/ in the form under test;
# TAG keeps the outputs of each form apart.
check_forms() {
  local root=$1 tag=$2 first
  expect 0 "" -- pvimage convert "$root\\a.bmp" "$root\\a-$tag.png"
  [ -f "share/a-$tag.png" ] || fail "$root: convert wrote no a-$tag.png"
  expect 0 "" -- pvimage convert --quiet --recursive "$root\\in" "$root\\out-$tag"
  [ -f "share/out-$tag/b.png" ] && [ -f "share/out-$tag/sub/c.png" ] ||
    fail "$root: the batch wrote $(find share/out-"$tag" -type f 2>/dev/null)"
  # Paths joined to the given one keep its form in messages.
  pvimage convert "$root\\bad" "$root\\bad-$tag" >/dev/null 2>err.txt && fail "$root: a failed batch succeeded"
  [ "$(sed -E 's/in [0-9]+\.[0-9]{2} s/in TIME/' err.txt)" = "pvimage: cannot read $root\\bad\\x.png: PNG header refused: damaged or unsupported (its IHDR checksum is wrong)
pvimage: 1 of 1 file failed, in TIME" ] || fail "$root: a failed batch reported $(cat err.txt)"
  expect 0 "" -- pvimage frames "$root\\anim.gif" "$root\\frames-$tag"
  first=$(head -n 1 out.txt)
  [ "$first" = "$root\\frames-$tag\\anim_000.png" ] || fail "$root: frames printed $first"
  [ "$(wc -l <out.txt)" -eq "$(find "share/frames-$tag" -name '*.png' | wc -l)" ] && [ -s out.txt ] ||
    fail "$root: frames printed $(cat out.txt), wrote $(ls "share/frames-$tag")"
  expect 0 "" -- pvimage sheet "$root\\anim.gif" "$root\\sheet-$tag.png"
  [ -f "share/sheet-$tag.png" ] || fail "$root: sheet wrote nothing"
}

mkdir -p share/in/sub share/bad
cp sample.bmp share/a.bmp
cp sample.gif share/anim.gif
cp sample.bmp share/in/b.bmp
cp sample.gif share/in/sub/c.gif
bad_crc_png >share/bad/x.png

if native; then
  skip "network shares and \\\\?\\ paths (Windows paths: under Wine)"
else
  # Wine reaches \\SERVER\SHARE through dosdevices/unc/SERVER/SHARE; a
  # server name of this run's own, gone again at the end.
  unc=${WINEPREFIX:-$HOME/.wine}/dosdevices/unc/pvtest-$$
  mkdir -p "$unc"
  ln -s "$work/share" "$unc/photos"
  trap 'rm -rf "$unc"; chmod -R u+rwx "$work"; rm -rf "$work"' EXIT
  check_forms "\\\\pvtest-$$\\photos" share
  check_forms "\\\\?\\UNC\\pvtest-$$\\photos" unc
  check_forms "\\\\?\\Z:${work//\//\\}\\share" drive
  no_leftovers share
fi

# A folder 300 characters and more from the root: listed, read, written.
long=$work/long
for _ in 1 2 3 4 5; do long=$long/$(printf 'n%.0s' {1..50}); done
mkdir -p "$long/deeper"
[ ${#long} -ge 260 ] || fail "the long folder has ${#long} characters"
cp sample.bmp "$long/a.bmp"
cp sample.gif "$long/deeper/b.gif"
expect 0 "" -- pvimage convert --quiet --recursive "$long" long-out
[ -f long-out/a.png ] && [ -f long-out/deeper/b.png ] || fail "the long folder's batch wrote $(find long-out -type f)"
expect 0 "" -- pvimage info "$long/a.bmp"
has out.txt "format: BMP"
expect 0 "" -- pvimage convert "$long/a.bmp" "$long/a.jpg"
[ -f "$long/a.jpg" ] || fail "no $long/a.jpg"
expect 0 "" -- pvimage frames "$long/deeper/b.gif" "$long/frames"
[ -f "$long/frames/b_000.png" ] || fail "frames wrote $(ls "$long/frames")"
expect 0 "" -- pvimage sheet "$long/deeper/b.gif" "$long/sheet.png"
[ -f "$long/sheet.png" ] || fail "sheet wrote nothing"
if native; then
  expect 0 "" -- pvimage convert --quiet --recursive long-out "$long/out"
  [ -f "$long/out/deeper/b.png" ] || fail "the batch into the long folder wrote $(find "$long/out" -type f)"
else
  skip "a batch into a folder of 260 characters and more (Wine 8's GetFinalPathNameByHandleW, which checks the output folders, stops at 260)"
fi
no_leftovers long
finish
