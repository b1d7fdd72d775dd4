#!/usr/bin/env bash
# The pvimage tool's checks: info.
# Usage: info.sh PVIMAGE PVIMAGE_SAMPLE (the environment: see ../helpers.sh)
# shellcheck source=tests/tool/helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/../helpers.sh" "$@"

# Fixtures that other sections make too.
progressive_jpeg >progressive.jpg
make_gif 65535 65535 1 >huge-screen.gif
bad_crc_png >bad-crc.png
pvimage convert sample.bmp sample.raw

expect 0 "" -- pvimage info sample.gif
for want in "frames: 5" "length: 120" "lengthSeconds: 1.2" "keyFrameTimes: 0 20 30 40 70" \
            "keyFrameSeconds: 0.0 0.2 0.3 0.4 0.7" "delays: 20 10 10 30 50" "delaySeconds: 0.2 0.1 0.1 0.3 0.5" \
            "fileSize: $(stat -c %s sample.gif)" "version: 89a"; do
  has out.txt "$want"
done
# What each header says, as text and as JSON: one row per format.
expect 0 "" -- pvimage convert --compression 0 sample.bmp copy.png
expect 0 "" -- pvimage convert sample.bmp copy.jpg
while IFS='|' read -r file fields; do
  expect 0 "" -- pvimage info --json "$file"
  IFS=';' read -ra wants <<<"$fields"
  for want in "${wants[@]}"; do has out.txt "$want"; done
done <<'EOF'
sample.bmp|"format": "BMP";"headerName": "BITMAPINFOHEADER";"bitCount": 24;"compression": "BI_RGB";"rowOrder": "bottom-up"
copy.png|"format": "PNG";"bitDepth": 8;"colourType": 6;"colourTypeName": "truecolour with alpha";"interlace": "none"
copy.jpg|"format": "JPEG";"coding": "baseline";"precision": 8;"components": 3;"subsampling": "4:2:0"
progressive.jpg|"coding": "progressive";"samplingFactors": "1x1"
sample.gif|"version": "89a";"loopCount": 0;"loop": "forever";"delays": [20, 10, 10, 30, 50]
huge-screen.gif|"loop": "plays once (no loop extension)";"notDecoded": "65535 x 65535: GIF screens above 4096 x 4096 are not decoded"
EOF
expect 0 "" -- pvimage info --json copy.jpg
has out.txt '"width": 96'
has out.txt '"height": 64'
has out.txt "\"fileSize\": $(stat -c %s copy.jpg)"

# JSON is always valid UTF-8: a name that is not (Latin-1 here) has each
# stray byte replaced by U+FFFD, in messages too.
if native; then
  cp sample.bmp "$(printf 'caf\xe9.bmp')"
  expect 0 "" -- pvimage info --json "$(printf 'caf\xe9.bmp')" sample.bmp
  has out.txt "$(printf '"file": "caf\xef\xbf\xbd.bmp"')"
  cp text.txt "$(printf 'bad\xff\xfe.txt')"
  pvimage info --json "$(printf 'bad\xff\xfe.txt')" >out.txt 2>/dev/null
  has out.txt "$(printf '"error": "cannot read bad\xef\xbf\xbd\xef\xbf\xbd.txt: not an image this library recognises"')"
  iconv -f UTF-8 -t UTF-8 out.txt >/dev/null 2>&1 || fail "info --json wrote text that is not UTF-8"
else
  skip "file names that are not UTF-8 (Wine)"
fi
pvimage info --json text.txt >out.txt 2>/dev/null
has out.txt '"error": "cannot read text.txt: not an image this library recognises"'

# What is printed for people shows control characters and bytes that are
# not UTF-8 as \ooo, so that a name cannot clear the screen, set the title
# or forge a line; valid UTF-8 stays as it is, without quotes.
if native; then
  mkdir -p names
  odd=$(printf 'names/e\033[2Jb\007r\rl\nc\302\233\377.png')
  shown='names/e\033[2Jb\007r\015l\012c\302\233\377.png'
  cp bad-crc.png "$odd"
  cp sample.bmp "$(printf 'names/t\033]0;x\007.bmp')"
  cp sample.bmp "names/café.bmp"
  expect 1 "pvimage: cannot read $shown: PNG header refused: damaged or unsupported (its IHDR checksum is wrong)" -- \
    pvimage info "$odd"
  expect 0 "" -- pvimage info "$(printf 'names/t\033]0;x\007.bmp')" names/café.bmp
  [ "$(grep -v '^ ' out.txt)" = 'names/t\033]0;x\007.bmp
names/café.bmp' ] || fail "info named the files $(grep -v '^ ' out.txt | cat -v)"
  expect 0 "" -- pvimage frames "$(printf 'names/t\033]0;x\007.bmp')" "$(printf 'names/o\033ut')"
  [ "$(cat out.txt)" = 'names/o\033ut/t\033]0;x\007_000.png' ] || fail "frames printed $(cat -v out.txt)"
  pvimage convert --jobs 1 names "$(printf 'names-\033out')" >out.txt 2>err.txt
  [ "$(sed -E 's/in [0-9]+\.[0-9]{2} s/in TIME/' err.txt)" = "pvimage: cannot read $shown: PNG header refused: damaged or unsupported (its IHDR checksum is wrong)
pvimage: 1 of 3 files failed, in TIME; skipped 1 folder (--recursive converts it)" ] ||
    fail "a batch over odd names reported $(cat -v err.txt)"
  rm -rf names "$(printf 'names-\033out')"
  mkdir -p "$(printf 'in\033s')" && cp sample.bmp "$(printf 'in\033s/a.bmp')"
  expect 0 "" -- pvimage convert "$(printf 'in\033s')" "$(printf 'out\033s')"
  has out.txt 'converted 1 file into out\033s in '
  rm -rf "$(printf 'in\033s')" "$(printf 'out\033s')"
else
  skip "file names with control characters (Wine)"
fi

# Names in several scripts (Latin accents, CJK, Cyrillic) and with spaces,
# on every platform: on Windows they reach the file system through the wide
# interfaces and come back out as UTF-8, in single and batch conversion,
# info's text and JSON, frames, and the messages.
mkdir -p "scripts ü"
script_names=("ü.bmp" "café noir.bmp" "图像.bmp" "файл.bmp")
for name in "${script_names[@]}"; do cp sample.bmp "scripts ü/$name"; done
cp sample.gif "scripts ü/动画 é.gif"
expect 0 "" -- pvimage convert --to png --jobs 2 "scripts ü" "out 图"
has out.txt "converted 5 files into out 图 in "
for name in "${script_names[@]}" "动画 é.gif"; do
  [ -f "out 图/${name%.*}.png" ] || fail "the batch over names in several scripts did not write ${name%.*}.png: $(ls "out 图")"
done
no_leftovers "out 图"
expect 0 "" -- pvimage convert "scripts ü/café noir.bmp" "sp ace ü.png"
[ -f "sp ace ü.png" ] || fail "no output named sp ace ü.png"
expect 0 "" -- pvimage info "sp ace ü.png" "scripts ü/图像.bmp"
[ "$(grep -v '^ ' out.txt)" = 'sp ace ü.png
scripts ü/图像.bmp' ] || fail "info named the files $(grep -v '^ ' out.txt)"
has out.txt "format: PNG"
expect 0 "" -- pvimage info --json "scripts ü/файл.bmp" "sp ace ü.png"
has out.txt '"file": "scripts ü/файл.bmp"'
has out.txt '"file": "sp ace ü.png"'
expect 0 "" -- pvimage frames "scripts ü/动画 é.gif" "帧 ü"
[ "$(head -n 1 out.txt)" = "帧 ü${sep}动画 é_000.png" ] || fail "frames printed $(cat out.txt)"
[ "$(wc -l <out.txt)" -eq "$(find "帧 ü" -type f | wc -l)" ] || fail "frames printed $(cat out.txt) but wrote $(ls "帧 ü")"
while read -r frame; do [ -f "${frame//\\//}" ] || fail "frames printed $frame but did not write it"; done <out.txt
expect 1 "pvimage: cannot read nö 图.png: no such file or directory" -- pvimage info "nö 图.png"
expect 1 "pvimage: cannot write scripts ü/图像.bmp: it is an input (--force writes over it)" -- \
  pvimage convert "scripts ü/图像.bmp" "scripts ü/图像.bmp"
rm -rf "scripts ü" "out 图" "帧 ü" "sp ace ü.png"
# On a terminal (under Wine, a Windows console: the characters go through the
# wide console interface) the name comes out as the same characters.
if command -v script >/dev/null; then
  script -qec "$(printf '%q ' ${emulator:+"$("$emulator" --loader "$tool_program")"} "$tool_program") info 'nö 图.png'" /dev/null >console.txt 2>&1
  has console.txt "pvimage: cannot read nö 图.png: no such file or directory"
else
  skip "names on a terminal (needs script(1) and a pseudo-terminal)"
fi

# .raw is the decoded BGRA rows: 96 x 64 pixels of 4 bytes.
[ "$(stat -c %s sample.raw)" -eq $((96 * 64 * 4)) ] || fail "sample.raw is not 96 x 64 x 4 bytes"

finish
