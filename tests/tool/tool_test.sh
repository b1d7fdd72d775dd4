#!/usr/bin/env bash
# Drives the pvimage tool as a user would: error lines and exit statuses,
# the temporary-name-and-rename rule, and round trips on generated images.
# Usage: tool_test.sh PVIMAGE PVIMAGE_SAMPLE
set -uo pipefail
tool=$(realpath "$1")
sample=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
failures=0

fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }

# expect STATUS STDERR_LINE -- COMMAND...: the command exits with STATUS and
# prints exactly STDERR_LINE (nothing, when it is empty) on standard error.
expect() {
  local status=$1 line=$2
  shift 3
  "$@" >out.txt 2>err.txt
  local got=$?
  [ "$got" -eq "$status" ] || fail "$*: exit status $got, expected $status"
  if [ -z "$line" ]; then
    [ ! -s err.txt ] || fail "$*: unexpected error output: $(cat err.txt)"
  else
    [ "$(cat err.txt)" = "$line" ] || fail "$*: error output '$(cat err.txt)', expected '$line'"
  fi
}

# no_leftovers FOLDER: no temporary file of a write is left in FOLDER.
no_leftovers() {
  local left
  left=$(find "$1" -maxdepth 1 -name '.*.tmp-*' | head -1)
  [ -z "$left" ] || fail "temporary file left behind: $left"
}

"$sample" sample.bmp && "$sample" sample.gif || fail "the sample generator failed"
echo "not an image" >text.txt

# Help and usage.
expect 0 "" -- "$tool" --help
grep -q "^  convert" out.txt || fail "--help lists no convert command"
for command in info convert frames sheet wrap unwrap; do
  expect 0 "" -- "$tool" "$command" --help
  grep -q "^usage: pvimage $command" out.txt || fail "$command --help prints no usage"
done
"$tool" >/dev/null 2>&1; [ $? -eq 2 ] || fail "no command: exit status is not 2"
"$tool" frobnicate >/dev/null 2>&1; [ $? -eq 2 ] || fail "unknown command: exit status is not 2"
expect 2 "pvimage convert: unknown option --bogus (see pvimage convert --help)" -- "$tool" convert --bogus a b
expect 2 "pvimage wrap: --key wants eight hex digits, not '12' (see pvimage wrap --help)" -- \
  "$tool" wrap --key 12 sample.bmp out.qbx
expect 2 "pvimage wrap: --chunk UV would be read as metadata; use --nine, --key, --uv or --delay (see pvimage wrap --help)" \
  -- "$tool" wrap --chunk UV:text.txt sample.bmp out.qbx
[ ! -e out.qbx ] || fail "a refused wrap left its output"

# Read errors: one line each, exit status 1.
expect 1 "cannot read text.txt: not an image this library recognises" -- "$tool" info text.txt
expect 1 "cannot read missing.png: no such file or directory" -- "$tool" convert missing.png out.png
expect 1 "cannot read text.txt: not a QBX container" -- "$tool" unwrap text.txt out.bmp
expect 1 "cannot read text.txt: not an image this library recognises" -- "$tool" wrap text.txt out.qbx
"$tool" info --json text.txt >out.txt 2>/dev/null
grep -q '"error": "cannot read text.txt: not an image this library recognises"' out.txt ||
  fail "info --json does not report the failed file"

# Write errors: the extension is checked before anything is decoded.
expect 1 "cannot write out.xyz: unknown extension .xyz" -- "$tool" convert text.txt out.xyz
expect 1 "cannot write out: no extension names the format" -- "$tool" convert text.txt out

# Nothing half-written: a failed command leaves an existing output alone
# and no temporary file behind.
echo "old" >keep.png
expect 1 "cannot read text.txt: not an image this library recognises" -- "$tool" convert text.txt keep.png
[ "$(cat keep.png)" = "old" ] || fail "a failed convert changed the existing output"
no_leftovers .

# A write that fails half-way (here: the file size limit) leaves neither the
# output nor its temporary file.
(trap '' XFSZ; ulimit -f 4; exec "$tool" convert sample.bmp big.raw) >/dev/null 2>err.txt
[ $? -eq 1 ] || fail "a failed write did not exit with status 1"
[ "$(cat err.txt)" = "cannot write big.raw: the data did not reach the disk" ] ||
  fail "a failed write reported '$(cat err.txt)'"
[ ! -e big.raw ] || fail "a failed write left its output"
no_leftovers .

# .raw is the decoded BGRA rows: 96 x 64 pixels of 4 bytes.
expect 0 "" -- "$tool" convert sample.bmp sample.raw
[ "$(stat -c %s sample.raw)" -eq $((96 * 64 * 4)) ] || fail "sample.raw is not 96 x 64 x 4 bytes"

# unwrap writes the embedded bytes unchanged; the header's offset 0 means
# "right behind the 20-byte header".
printf 'QBX\0\0\0\0\0\0\0\0\0\0\0\0\0\x18\0\0\0skipthispayload' >offset24.qbx
expect 0 "" -- "$tool" unwrap offset24.qbx payload.bin
[ "$(cat payload.bin)" = "thispayload" ] || fail "unwrap did not start at the data offset"
printf 'QBX\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0rest' >offset0.qbx
expect 0 "" -- "$tool" unwrap offset0.qbx rest.bin
[ "$(cat rest.bin)" = "rest" ] || fail "unwrap with data offset 0 did not start behind the header"
printf 'QBX\0\0\0\0\0\0\0\0\0\0\0\0\0\xff\0\0\0' >beyond.qbx
expect 1 "cannot read beyond.qbx: the embedded image lies outside the file" -- "$tool" unwrap beyond.qbx x.bin
[ ! -e x.bin ] || fail "a failed unwrap left its output"
expect 1 "cannot write nowhere/x.bin: no such file or directory" -- "$tool" unwrap offset24.qbx nowhere/x.bin
no_leftovers .

# A batch reports every failure and a summary, and exits 1.
mkdir -p batch-in
echo a >batch-in/a.txt
echo b >batch-in/b.txt
expect 1 "cannot read batch-in/a.txt: not an image this library recognises
cannot read batch-in/b.txt: not an image this library recognises
pvimage convert: 2 of 2 files failed" -- "$tool" convert --jobs 2 batch-in batch-out
[ -z "$(ls -A batch-out)" ] || fail "a failed batch left files in its output folder"

# Round trips on the generated images. The decoded pixels of a lossless copy
# equal those of the original: .raw holds them byte for byte.
expect 0 "" -- "$tool" convert sample.bmp copy.bmp
expect 0 "" -- "$tool" convert copy.bmp copy.raw
cmp -s sample.raw copy.raw || fail "BMP -> BMP changed the pixels"
expect 0 "" -- "$tool" convert sample.bmp copy.png
expect 0 "" -- "$tool" convert copy.png png.raw
cmp -s sample.raw png.raw || fail "BMP -> PNG changed the pixels"

# JPEG is lossy: the copy reads back at the same size, and close to the original.
expect 0 "" -- "$tool" convert sample.bmp copy.jpg
expect 0 "" -- "$tool" info --json copy.jpg
grep -qF '"format": "JPEG", "width": 96, "height": 64' out.txt || fail "info of the JPEG copy: $(cat out.txt)"
expect 0 "" -- "$tool" convert copy.jpg jpg.raw
# Mean absolute difference per byte (alpha included, which stays 255).
difference=$(paste <(od -An -v -tu1 -w1 sample.raw) <(od -An -v -tu1 -w1 jpg.raw) |
  awk '{ d = $1 - $2; s += d < 0 ? -d : d } END { printf "%d", s / NR }')
[ "$difference" -le 6 ] || fail "the JPEG copy differs from the original by $difference on average"

# Containers: wrap and unwrap give back the very bytes; the metadata reads back.
expect 0 "" -- "$tool" wrap --nine 1,2,3,4 --key 0a0B0c0D --uv 0,0,48,32 --user1 7 --user2 65535 sample.bmp s.qbx
expect 0 "" -- "$tool" unwrap s.qbx unwrapped.bmp
cmp -s sample.bmp unwrapped.bmp || fail "wrap then unwrap changed the image"
expect 0 "" -- "$tool" info --json s.qbx
for want in '"format": "QBX"' '"userValue1": 7' '"userValue2": 65535' '"nineGrid": [1, 2, 3, 4]' \
            '"key": "0A0B0C0D"' '"rectangles": [[0, 0, 48, 32]]'; do
  grep -qF "$want" out.txt || fail "info --json of a wrapped image lacks $want"
done
printf 'hello' >note.bin
expect 0 "" -- "$tool" convert --chunk NOTE:note.bin sample.bmp wrapped.png.qbx
expect 0 "" -- "$tool" info --json wrapped.png.qbx
grep -qF '"chunks": [{"tag": "NOTE", "bytes": 13}]' out.txt || fail "an opaque chunk does not read back"
expect 0 "" -- "$tool" unwrap wrapped.png.qbx inner.png
expect 0 "" -- "$tool" convert inner.png inner.raw
cmp -s sample.raw inner.raw || fail "convert into a container changed the pixels"

# A frame delay makes the container's rectangles its frames.
expect 0 "" -- "$tool" wrap --uv 0,0,48,32 --uv 48,32,96,64 --delay 150 sample.bmp anim.qbx
expect 0 "" -- "$tool" convert --frame 1 anim.qbx rect1.raw
[ "$(stat -c %s rect1.raw)" -eq $((48 * 32 * 4)) ] || fail "frame 1 of a rectangle animation is not 48 x 32"
expect 0 "" -- "$tool" frames anim.qbx rects
[ "$(ls rects | tr '\n' ' ')" = "anim_000.png anim_001.png " ] || fail "frames of anim.qbx: $(ls rects)"

# A still image has frame 0 only.
expect 1 "cannot read sample.bmp: there is no frame 1 (the image has 1)" -- "$tool" convert --frame 1 sample.bmp x.png
[ ! -e x.png ] || fail "a failed convert left its output"

# GIF: the timeline, frames by time with and without looping.
expect 0 "" -- "$tool" info sample.gif
grep -q "frames: 5" out.txt && grep -q "length: 120" out.txt && grep -q "keyFrameTimes: 0 20 30 40 70" out.txt ||
  fail "info of the sample GIF: $(cat out.txt)"
expect 0 "" -- "$tool" frames --at 0.35 sample.gif at
expect 0 "" -- "$tool" frames --at 1.25 sample.gif at-looped
expect 0 "" -- "$tool" frames --at 1.25 --no-loop sample.gif at-once
[ "$(ls at at-looped at-once | grep png | tr '\n' ' ')" = "sample_002.png sample_000.png sample_004.png " ] ||
  fail "frames --at chose $(ls at at-looped at-once | grep png | tr '\n' ' ')"
expect 0 "" -- "$tool" sheet sample.gif sheet.png
expect 1 "cannot read sample.gif: there is no frame 5 (the image has 5)" -- "$tool" convert --frame 5 sample.gif x.png

# A batch that succeeds writes one file per input under the input's name.
mkdir -p good
cp sample.bmp good/one.bmp
cp sample.gif good/two.gif
cp copy.png good/three.png
expect 0 "" -- "$tool" convert --to jpg --jobs 3 good good-out
[ "$(ls good-out | tr '\n' ' ')" = "one.jpg three.jpg two.jpg " ] || fail "batch wrote $(ls good-out)"
no_leftovers good-out

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "all tool checks passed"
