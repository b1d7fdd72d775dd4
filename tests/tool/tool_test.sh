#!/usr/bin/env bash
# Drives the pvimage tool as a user would: error lines and exit statuses,
# the reasons it gives for files the library refuses, the temporary-name-
# and-rename rule (also under signals), the inputs it will not write over,
# standard input and output, batches, info's fields, and round trips on
# generated images. Every fixture is made here or by pvimage_sample.
#
# Usage: tool_test.sh PVIMAGE PVIMAGE_SAMPLE
# Environment: PVIMAGE_EMULATOR runs the programs (Wine for the Windows
# build; the cases that cannot apply there are skipped and named),
# PVIMAGE_COMPLETION the bash completion file, PVIMAGE_MANPAGE the manual
# page; checks of files not given are skipped.
set -uo pipefail
tool_program=$(realpath "$1")
sample_program=$(realpath "$2")
emulator=${PVIMAGE_EMULATOR:-}
work=$(mktemp -d)
trap 'chmod -R u+rwx "$work"; rm -rf "$work"' EXIT
cd "$work"
failures=0
skipped=()

pvimage() { ${emulator:+"$emulator"} "$tool_program" "$@"; }
pvsample() { ${emulator:+"$emulator"} "$sample_program" "$@"; }
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }
skip() { skipped+=("$*"); }
native() { [ -z "$emulator" ]; }
# Address-space limits (ulimit -v) tell memory use apart only for a native
# tool built without AddressSanitizer, which reserves terabytes up front.
memory_limits_apply() { native && ! ldd "$tool_program" 2>/dev/null | grep -q libasan; }

# expect STATUS STDERR -- COMMAND...: the command exits with STATUS and prints
# exactly STDERR (nothing, when it is empty) on standard error.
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

# has FILE TEXT: FILE holds the line TEXT, or a line containing it.
has() { grep -qF -- "$2" "$1" || fail "$1 lacks '$2': $(head -c 2000 "$1")"; }

# no_leftovers FOLDER: no temporary file of a write is left in FOLDER.
no_leftovers() {
  local left
  left=$(find "$1" -name '.*.tmp-*' | head -1)
  [ -z "$left" ] || fail "temporary file left behind: $left"
}

le16() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $((($1 >> 8) & 255)))"; }
le32() { le16 $(($1 & 65535)); le16 $(($1 >> 16)); }

# make_gif WIDTH HEIGHT FRAMES: a GIF whose logical screen is WIDTH x HEIGHT
# with FRAMES frames of one pixel each, 10 hundredths apart.
make_gif() {
  local i
  printf 'GIF89a'; le16 "$1"; le16 "$2"; printf '\x80\x00\x00\x00\x00\x00\xff\xff\xff'
  for ((i = 0; i < $3; i++)); do
    printf '\x21\xf9\x04\x00\x0a\x00\x00\x00\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00'
  done
  printf '\x3b'
}

# make_bmp WIDTH HEIGHT BITS [HEADER_SIZE]: the 54-byte headers of a BMP
# without its pixels (HEADER_SIZE 12 gives an OS/2 1.x header instead).
make_bmp() {
  if [ "${4:-40}" -eq 12 ]; then
    printf 'BM'; le32 30; le32 0; le32 26; le32 12; le16 "$1"; le16 "$2"; le16 1; le16 "$3"; printf '\0\0\0\0'
    return
  fi
  printf 'BM'; le32 54; le32 0; le32 54; le32 40; le32 "$1"; le32 "$2"; le16 1; le16 "$3"
  le32 0; le32 0; le32 0; le32 0; le32 0; le32 0
}

# A progressive 8 x 8 greyscale JPEG with a single DC scan; cut before its
# scan data, the header is sound and the data is missing.
progressive_head() {
  printf '\xff\xd8\xff\xdb\x00\x43\x00'; printf '\x01%.0s' {1..64}
  printf '\xff\xc2\x00\x0b\x08\x00\x08\x00\x08\x01\x01\x11\x00'
  printf '\xff\xc4\x00\x14\x00\x01'; printf '\x00%.0s' {1..16}
  printf '\xff\xda\x00\x08\x01\x01\x00\x00\x00\x00'
}

pvsample sample.bmp && pvsample sample.gif || fail "the sample generator failed"
echo "not an image" >text.txt

# --- help, version, command line ----------------------------------------------
expect 0 "" -- pvimage --help
grep -q "^  convert" out.txt || fail "--help lists no convert command"
for command in info convert frames sheet wrap unwrap formats version help; do
  expect 0 "" -- pvimage "$command" --help
  grep -q "^Usage: pvimage $command" out.txt || fail "$command --help prints no usage"
  expect 0 "" -- pvimage help "$command"
  grep -q "^Usage: pvimage $command" out.txt || fail "help $command prints no usage"
done
expect 0 "" -- pvimage help
grep -q "^  formats" out.txt || fail "help lists no formats command"
expect 2 "pvimage: unknown command nope (see pvimage help --help)" -- pvimage help nope
# One line per format, and the same as JSON.
expect 0 "" -- pvimage formats
[ "$(cut -d' ' -f1 out.txt | tr '\n' ' ')" = "PNG JPEG BMP GIF QBX raw " ] || fail "formats printed: $(cat out.txt)"
has out.txt "GIF   reads: still and animated"
expect 0 "" -- pvimage formats --json
has out.txt '"extensions": [".jpg", ".jpeg"]'
has out.txt '"format": "raw"'
expect 0 "" -- pvimage convert sample.bmp -h
grep -q "^Usage: pvimage convert" out.txt || fail "-h after the paths prints no usage"
for version in --version version; do
  expect 0 "" -- pvimage $version
  grep -qE '^pvimage [0-9]+\.[0-9]+\.[0-9]+$' out.txt && grep -qE '^library: pvImage [0-9]+\.[0-9]+\.[0-9]+$' out.txt ||
    fail "pvimage $version printed: $(cat out.txt)"
done
pvimage >/dev/null 2>&1; [ $? -eq 2 ] || fail "no command: exit status is not 2"
expect 2 "pvimage: unknown command frobnicate (see pvimage --help)" -- pvimage frobnicate
expect 2 "pvimage: unknown option --bogus (see pvimage --help)" -- pvimage --bogus
expect 2 "pvimage: unknown option --bogus (see pvimage convert --help)" -- pvimage convert --bogus a b
expect 2 "pvimage: unknown option --bogus (see pvimage convert --help)" -- pvimage convert --bogus=1 a b
expect 2 "pvimage: option --frame needs a value (see pvimage convert --help)" -- pvimage convert a b --frame
expect 2 "pvimage: --frame wants a whole number from 0 to 2147483647, not '-1' (see pvimage convert --help)" -- \
  pvimage convert --frame -1 a b
expect 2 "pvimage: --jobs wants a whole number from 1 to 1024, not '0' (see pvimage convert --help)" -- \
  pvimage convert --jobs 0 a b c
expect 2 "pvimage: --at wants a time in seconds, not 'soon' (see pvimage frames --help)" -- \
  pvimage frames --at=soon sample.gif at
expect 2 "pvimage: convert needs IN and OUT (see pvimage convert --help)" -- pvimage convert sample.bmp
expect 2 "pvimage: no FILE given (see pvimage info --help)" -- pvimage info --json
expect 2 "pvimage: wrap needs IN and OUT.qbx (see pvimage wrap --help)" -- pvimage wrap sample.bmp
expect 2 "pvimage: --key wants eight hex digits, not '12' (see pvimage wrap --help)" -- \
  pvimage wrap --key 12 sample.bmp out.qbx
expect 2 "pvimage: --chunk UV would be read as metadata; use --nine, --key, --uv or --delay (see pvimage wrap --help)" \
  -- pvimage wrap --chunk UV:text.txt sample.bmp out.qbx
expect 2 "pvimage: --columns wants a whole number from 1 to 5, not '6' (see pvimage sheet --help)" -- \
  pvimage sheet --columns 6 sample.gif cols.png
[ ! -e out.qbx ] && [ ! -e cols.png ] || fail "a refused command line left its output"

# "--" ends the options: what follows is a file name even when it starts with "-".
expect 0 "" -- pvimage convert -- sample.bmp dashes.png
expect 0 "" -- pvimage info dashes.png
has out.txt "format: PNG"
cp sample.bmp ./-odd.bmp
expect 0 "" -- pvimage convert -- -odd.bmp -odd.png
[ -f ./-odd.png ] || fail "convert -- -odd.bmp -odd.png wrote no -odd.png"
expect 0 "" -- pvimage info --json -- -odd.bmp
has out.txt '"file": "-odd.bmp"'
expect 2 "pvimage: unknown option -odd.bmp (see pvimage info --help)" -- pvimage info -odd.bmp

# --- why a file is refused ------------------------------------------------------
# One row per reason the tool works out; the library itself says only yes or no.
mkdir -p a-folder
printf 'GIF89' >short.gif
{ printf '\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR'; le32 16777216; le32 16777216; printf '\x08\x06\x00\x00\x00'
  printf '\x00\x00\x00\x00'; } >bad-crc.png
{ printf '\x89PNG\r\n\x1a\n\x00\x00\x00\x04abcdxxxx'; printf '\x00%.0s' {1..20}; } >no-ihdr.png
{ make_bmp 1 1 24 12; printf '\xff\xff\xff\x00'; } >os2.bmp
make_bmp 4 4 64 >bits64.bmp
make_bmp 20000 50 24 >wide.bmp
make_gif 65535 65535 1 >huge-screen.gif
progressive_head >progressive-cut.jpg
{ progressive_head; printf '\x7f\xff\xd9'; } >progressive.jpg
pvimage convert sample.bmp whole.jpg
head -c 400 whole.jpg >baseline-cut.jpg
# Frame 1 is 65535 pixels wide on an 8 x 8 screen.
{ printf 'GIF89a\x08\x00\x08\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff'
  printf '\x21\xf9\x04\x00\x0a\x00\x00\x00\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00'
  printf '\x21\xf9\x04\x00\x0a\x00\x00\x00\x2c\x00\x00\x00\x00\xff\xff\x01\x00\x00\x02\x02\x44\x01\x00\x3b'
} >bad-frame.gif
{ printf 'QBX\0'; printf '\0%.0s' {1..16}; cat text.txt; } >wraps-text.qbx
{ printf 'QBX\0'; printf '\0%.0s' {1..16}; cat bad-crc.png; } >wraps-bad-png.qbx

expect 1 "pvimage: cannot read missing.png: no such file or directory" -- pvimage convert missing.png out.png
expect 1 "pvimage: cannot read a-folder: is a directory" -- pvimage info a-folder
expect 1 "pvimage: cannot read text.txt: not an image this library recognises" -- pvimage info text.txt
expect 1 "pvimage: cannot read short.gif: too short to be an image (5 bytes)" -- pvimage info short.gif
expect 1 "pvimage: cannot read bad-crc.png: PNG header refused: damaged or unsupported (its IHDR checksum is wrong)" \
  -- pvimage info bad-crc.png
expect 1 "pvimage: cannot read no-ihdr.png: PNG header refused: damaged or unsupported (no IHDR chunk first)" \
  -- pvimage convert no-ihdr.png out.png
expect 1 "pvimage: cannot read os2.bmp: BMP header refused: damaged or unsupported (an OS/2 1.x header)" \
  -- pvimage info os2.bmp
expect 1 "pvimage: cannot read bits64.bmp: BMP header refused: damaged or unsupported (bit count 64)" \
  -- pvimage info bits64.bmp
expect 1 "pvimage: cannot read wide.bmp: 20000 x 50: sides above 16383 are not decoded" \
  -- pvimage convert wide.bmp out.png
expect 1 "pvimage: cannot read huge-screen.gif: 65535 x 65535: GIF screens above 4096 x 4096 are not decoded" \
  -- pvimage convert huge-screen.gif out.png
expect 1 "pvimage: cannot read progressive-cut.jpg: damaged or truncated data" -- pvimage convert progressive-cut.jpg out.png
expect 1 "pvimage: cannot read baseline-cut.jpg: damaged or truncated data" -- pvimage convert baseline-cut.jpg out.png
expect 1 "pvimage: cannot read bad-frame.gif: frame 1 reaches outside the 8 x 8 screen (its 65535 x 1 image at 0, 0)" \
  -- pvimage convert --frame 1 bad-frame.gif out.png
expect 1 "pvimage: cannot read bad-frame.gif: frame 1 reaches outside the 8 x 8 screen (its 65535 x 1 image at 0, 0)" \
  -- pvimage frames bad-frame.gif bad-frames
expect 1 "pvimage: cannot read bad-frame.gif: frame 1 reaches outside the 8 x 8 screen (its 65535 x 1 image at 0, 0)" \
  -- pvimage sheet bad-frame.gif bad-sheet.png
expect 1 "pvimage: cannot read wraps-text.qbx: the embedded image is not one this library recognises" \
  -- pvimage info wraps-text.qbx
expect 1 "pvimage: cannot read wraps-bad-png.qbx: embedded PNG header refused: damaged or unsupported (its IHDR checksum is wrong)" \
  -- pvimage info wraps-bad-png.qbx
expect 1 "pvimage: cannot read standard input: not an image this library recognises" -- pvimage info - <text.txt
# A container whose image would start at byte 4 points inside its own header.
{ printf 'QBX\0'; printf '\0%.0s' {1..12}; le32 4; cat sample.bmp; } >offset4.qbx
expect 1 "pvimage: cannot read offset4.qbx: QBX header refused: damaged or unsupported (an embedded image at byte 4, inside the container header)" \
  -- pvimage info offset4.qbx
expect 1 "pvimage: cannot read offset4.qbx: the embedded image would start at byte 4, inside the container header" \
  -- pvimage unwrap offset4.qbx x.bin
# Devices and pipes have no size to read; their first bytes are what counts.
if native; then
  for device in /dev/zero /dev/urandom; do
    pvimage info "$device" >out.txt 2>err.txt
    grep -q "^pvimage: cannot read $device: " err.txt && ! grep -q "too short" err.txt ||
      fail "info $device: $(cat err.txt)"
  done
  expect 1 "pvimage: cannot read /dev/zero: not an image this library recognises" -- pvimage info /dev/zero
  pvimage info <(cat text.txt) >out.txt 2>err.txt
  has err.txt ": not an image this library recognises"
  expect 0 "" -- pvimage info <(cat sample.gif)
  has out.txt "frames: 5"
  expect 1 "pvimage: cannot read standard input: too short to be an image (0 bytes)" -- pvimage info - </dev/null
else
  skip "devices and pipes named as files (Wine)"
fi
[ ! -e out.png ] || fail "a refused input left an output"
if native && [ "$(id -u)" -ne 0 ]; then
  cp sample.bmp locked.bmp && chmod 000 locked.bmp
  expect 1 "pvimage: cannot read locked.bmp: permission denied" -- pvimage info locked.bmp
else
  skip "an unreadable file (root reads everything; Wine has no file modes)"
fi
# A size the library reports but does not decode is still information.
expect 0 "" -- pvimage info wide.bmp
has out.txt "notDecoded: 20000 x 50: sides above 16383 are not decoded"
expect 0 "" -- pvimage convert --frame 0 bad-frame.gif frame0.png
expect 0 "" -- pvimage convert progressive.jpg progressive.raw
[ "$(stat -c %s progressive.raw)" -eq 256 ] || fail "the whole progressive fixture does not decode to 8 x 8"

# Sizes are checked before anything is allocated: under a 1 GB address-space
# limit the 17 GB canvas of the huge screen would end in "out of memory".
if memory_limits_apply; then
  (ulimit -v 1000000; exec "$tool_program" convert huge-screen.gif out.png) 2>err.txt
  has err.txt "GIF screens above 4096 x 4096 are not decoded"
else
  skip "address-space limits (AddressSanitizer reserves more; Wine)"
fi

# --- write errors and the temporary-name rule ---------------------------------------
expect 1 "pvimage: cannot write out.xyz: unknown extension .xyz (known: .png, .jpg, .bmp, .raw, .qbx)" -- pvimage convert text.txt out.xyz
expect 1 "pvimage: cannot write out: no extension names the format" -- pvimage convert text.txt out
expect 1 "pvimage: cannot write standard output: unknown extension .xyz (known: .png, .jpg, .bmp, .raw, .qbx)" -- pvimage convert --to xyz sample.bmp -
expect 2 "pvimage: standard output needs --to EXT (see pvimage convert --help)" -- pvimage convert sample.bmp -

# Nothing half-written: a failed command leaves an existing output alone
# and no temporary file behind.
echo "old" >keep.png
expect 1 "pvimage: cannot read text.txt: not an image this library recognises" -- pvimage convert text.txt keep.png
[ "$(cat keep.png)" = "old" ] || fail "a failed convert changed the existing output"
no_leftovers .

# A write that fails half-way (here: the file size limit) leaves neither the
# output nor its temporary file.
if native; then
  (trap '' XFSZ; ulimit -f 4; exec "$tool_program" convert sample.bmp big.raw) >/dev/null 2>err.txt
  [ $? -eq 1 ] || fail "a failed write did not exit with status 1"
  [ "$(cat err.txt)" = "pvimage: cannot write big.raw: the data did not reach the disk" ] ||
    fail "a failed write reported '$(cat err.txt)'"
  [ ! -e big.raw ] || fail "a failed write left its output"
  no_leftovers .
else
  skip "a file size limit (Wine)"
fi

# A name as long as a file system takes (255 bytes here) is written: the
# temporary name is never longer than the final one.
if native; then
  for length in 250 255; do
    long=$(printf 'n%.0s' $(seq $((length - 4)))).png
    expect 0 "" -- pvimage convert sample.bmp "$long"
    [ -f "$long" ] || fail "no output under a $length-byte name"
    rm -f "$long"
  done
  no_leftovers .
else
  skip "255-byte names (Windows limits a whole path to 260 characters)"
fi

# SIGINT, SIGTERM and SIGHUP remove the temporary files of the writes under
# way, and end the tool by the signal (status 128 + its number). The tool is
# stopped while a temporary file exists, sent the signal, and continued.
# Under Wine, SIGINT becomes the console's Ctrl-C event, which the tool's
# console control handler takes: Wine itself runs the tool then (the
# emulator's script would stand between the signal and Wine), and the files
# the workers still have open must go too.
signal_rows=("INT 130" "TERM 143" "HUP 129")
signal_tool=("$tool_program")
if ! native; then
  signal_rows=("INT 130")
  signal_tool=("$("$emulator" --loader "$tool_program")" "$tool_program")
  skip "SIGTERM and SIGHUP (Windows has no such signals)"
fi
mkdir -p signal-in
pvsample signal-in/big.bmp 4000x4000
for i in 1 2 3 4 5 6; do ln -f signal-in/big.bmp "signal-in/big$i.bmp"; done
for row in "${signal_rows[@]}"; do
  read -r signal status <<<"$row"
  # A signal this script was started with ignored stays ignored in the tool.
  if [[ $(trap -p "$signal") == *"''"* ]]; then
    skip "SIG$signal (ignored by whoever started the test)"
    continue
  fi
  rm -rf signal-out && mkdir signal-out
  set -m  # a background job of its own, which does not ignore SIGINT
  "${signal_tool[@]}" convert --quiet --jobs 3 --to raw signal-in signal-out >/dev/null 2>signal-err.txt &
  pid=$!
  set +m
  caught=0
  for ((try = 0; try < 2000; try++)); do
    if [ -n "$(find signal-out -name '.*.tmp-*' 2>/dev/null | head -1)" ]; then
      kill -STOP "$pid"
      if [ -n "$(find signal-out -name '.*.tmp-*' | head -1)" ]; then caught=1; break; fi
      kill -CONT "$pid"
    fi
    kill -0 "$pid" 2>/dev/null || break
  done
  if [ "$caught" -eq 1 ]; then
    kill "-$signal" "$pid"
    kill -CONT "$pid"
  fi
  wait "$pid" 2>/dev/null  # no job notice from the shell
  got=$?
  if [ "$caught" -eq 1 ]; then
    [ "$got" -eq "$status" ] || fail "SIG$signal: exit status $got, expected $status"
    no_leftovers signal-out
  else
    fail "SIG$signal: the batch ended before a temporary file was seen"
  fi
done
rm -rf signal-in signal-out

# unwrap writes the embedded bytes unchanged; the header's offset 0 means
# "right behind the 20-byte header".
printf 'QBX\0\0\0\0\0\0\0\0\0\0\0\0\0\x18\0\0\0skipthispayload' >offset24.qbx
expect 0 "" -- pvimage unwrap offset24.qbx payload.bin
[ "$(cat payload.bin)" = "thispayload" ] || fail "unwrap did not start at the data offset"
printf 'QBX\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0rest' >offset0.qbx
expect 0 "" -- pvimage unwrap offset0.qbx rest.bin
[ "$(cat rest.bin)" = "rest" ] || fail "unwrap with data offset 0 did not start behind the header"
printf 'QBX\0\0\0\0\0\0\0\0\0\0\0\0\0\xff\0\0\0' >beyond.qbx
expect 1 "pvimage: cannot read beyond.qbx: the embedded image lies outside the file" -- pvimage unwrap beyond.qbx x.bin
[ ! -e x.bin ] || fail "a failed unwrap left its output"
expect 1 "pvimage: cannot read text.txt: not a QBX container" -- pvimage unwrap text.txt out.bmp
expect 1 "pvimage: cannot read text.txt: not an image this library recognises" -- pvimage wrap text.txt out.qbx
expect 1 "pvimage: cannot write nowhere/x.bin: no such file or directory" -- pvimage unwrap offset24.qbx nowhere/x.bin
no_leftovers .

# --- never over an input, unless --force ----------------------------------------------
mkdir -p own
cp sample.bmp own/same.bmp
cp sample.gif own/anim.gif
ln -f own/same.bmp linked.bmp
cp own/same.bmp before.bmp
expect 1 "pvimage: cannot write own/same.bmp: it is an input (--force writes over it)" -- \
  pvimage convert own/same.bmp own/same.bmp
expect 1 "pvimage: cannot write linked.bmp: it is the input ./own/same.bmp (--force writes over it)" -- \
  pvimage convert ./own/same.bmp linked.bmp
expect 1 "pvimage: cannot write own/same.bmp: it is an input (--force writes over it)" -- \
  pvimage convert --to bmp own own
expect 1 "pvimage: cannot write own/same.bmp: it is an input (--force writes over it)" -- \
  pvimage sheet own/same.bmp own/same.bmp
expect 1 "pvimage: cannot write own/same.bmp: it is an input (--force writes over it)" -- \
  pvimage wrap own/same.bmp own/same.bmp
expect 1 "pvimage: cannot write own/same.bmp: it is an input (--force writes over it)" -- \
  pvimage unwrap own/same.bmp own/same.bmp
cmp -s before.bmp own/same.bmp || fail "a refused write changed the input"
[ "$(ls own | tr '\n' ' ')" = "anim.gif same.bmp " ] || fail "a refused batch wrote $(ls own)"
no_leftovers own
expect 0 "" -- pvimage convert --force own/same.bmp own/same.bmp
expect 0 "" -- pvimage convert --quiet --to png own own
[ -f own/same.png ] && [ -f own/anim.png ] || fail "a batch into its input folder, another format, wrote $(ls own)"

# --- standard input and output ---------------------------------------------------------
expect 0 "" -- pvimage info - <sample.gif
has out.txt "standard input"
has out.txt "frames: 5"
has out.txt "fileSize: $(stat -c %s sample.gif)"
expect 0 "" -- pvimage convert --frame 2 - stdin-frame2.png <sample.gif
expect 0 "" -- pvimage convert --frame 2 sample.gif file-frame2.png
cmp -s stdin-frame2.png file-frame2.png || fail "convert from standard input differs from convert from the file"
pvimage convert sample.gif --to png - >stdout.png 2>err.txt || fail "convert to standard output failed: $(cat err.txt)"
expect 0 "" -- pvimage convert sample.gif file.png
cmp -s stdout.png file.png || fail "convert to standard output differs from convert to a file"
pvimage convert - --to bmp - <sample.bmp >piped.bmp 2>err.txt || fail "standard input to output failed: $(cat err.txt)"
expect 0 "" -- pvimage convert piped.bmp piped.raw
expect 0 "" -- pvimage convert sample.bmp sample.raw
cmp -s piped.raw sample.raw || fail "a BMP through standard input and output changed its pixels"
pvimage wrap - - <sample.bmp | pvimage unwrap - - >round.bmp 2>err.txt || fail "wrap/unwrap through pipes failed"
cmp -s round.bmp sample.bmp || fail "wrap then unwrap through pipes changed the image"
expect 2 "pvimage: a batch cannot read standard input (see pvimage convert --help)" -- pvimage convert - sample.bmp outdir
# Standard input is refused as soon as its first bytes carry no image
# signature, so /dev/zero costs nothing, and what has one is read to 1 GiB
# at most.
expect 1 "pvimage: cannot read standard input: not an image this library recognises" -- pvimage info - </dev/zero
expect 1 "pvimage: cannot read standard input: not an image this library recognises" -- pvimage wrap - x.qbx </dev/zero
[ ! -e x.qbx ] || fail "a refused standard input left an output"
if memory_limits_apply; then
  (ulimit -v 100000; exec "$tool_program" info - </dev/zero) 2>err.txt
  has err.txt "cannot read standard input: not an image this library recognises"
  { cat sample.bmp; head -c 1073741824 /dev/zero; } | (ulimit -v 2000000; exec "$tool_program" info -) 2>err.txt
  has err.txt "cannot read standard input: more than 1 GiB, the most read from a stream that cannot seek"
else
  skip "standard input under an address-space limit (AddressSanitizer reserves more; Wine)"
fi
expect 2 "pvimage: a batch writes into a folder, not to standard output (see pvimage convert --help)" -- \
  pvimage convert sample.bmp sample.gif -

# --- info ------------------------------------------------------------------------------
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
[ "$(head -n 1 out.txt)" = "帧 ü/动画 é_000.png" ] || fail "frames printed $(cat out.txt)"
[ "$(wc -l <out.txt)" -eq "$(find "帧 ü" -type f | wc -l)" ] || fail "frames printed $(cat out.txt) but wrote $(ls "帧 ü")"
while read -r frame; do [ -f "$frame" ] || fail "frames printed $frame but did not write it"; done <out.txt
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

# --- batches ---------------------------------------------------------------------------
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

# --- transparency written as BMP or JPEG ---------------------------------------------------
# A 2 x 1 GIF whose pixels are transparent: a BMP stores the alpha but the
# library reads every BMP back opaque, and JPEG has none; said once per run.
{ printf 'GIF89a\x02\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff'
  printf '\x21\xf9\x04\x01\x0a\x00\x00\x00\x2c\x00\x00\x00\x00\x02\x00\x01\x00\x00\x02\x02\x04\x01\x00\x3b'; } >clear.gif
expect 0 "" -- pvimage convert clear.gif clear.png
expect 0 "pvimage: warning: clear.png has transparent pixels: a BMP stores its alpha, but reads back opaque" -- \
  pvimage convert clear.png clear.bmp
expect 0 "pvimage: warning: clear.png has transparent pixels: JPEG has no alpha, so they turn opaque" -- \
  pvimage convert clear.png clear.jpg
expect 0 "" -- pvimage convert clear.bmp back.png
expect 0 "" -- pvimage convert back.png back.raw
[ "$(od -An -tu1 -j3 -N1 back.raw | tr -d ' ')" = 255 ] || fail "a BMP read back kept its alpha: $(od -An -tx1 back.raw)"
mkdir -p clear-in && cp clear.gif clear-in/a.gif && cp clear.gif clear-in/b.gif && cp sample.bmp clear-in/c.bmp
expect 0 "pvimage: warning: clear-in/a.gif has transparent pixels: a BMP stores its alpha, but reads back opaque" -- \
  pvimage convert --quiet --to bmp --jobs 1 clear-in clear-out
expect 0 "" -- pvimage convert sample.bmp opaque.jpg

# --- transparency, and files that end early ---------------------------------------------------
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
expect 0 "pvimage: warning: cut-in/a.bmp: truncated: 2 of 4 rows
pvimage: warning: cut-in/c.bmp: truncated: 2 of 4 rows" -- pvimage convert --quiet --jobs 2 cut-in cut-out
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

# --- round trips on the generated images ------------------------------------------------------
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

# --- sheet ---------------------------------------------------------------------------------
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

# --- output settings ------------------------------------------------------------------------
# make_halves WIDTH HEIGHT: a 24-bit BMP, white on the left half, black on the right.
make_halves() {
  local row y
  printf 'BM'; le32 $((54 + $1 * $2 * 3)); le32 0; le32 54; le32 40; le32 "$1"; le32 "$2"; le16 1; le16 24
  le32 0; le32 $(($1 * $2 * 3)); le32 0; le32 0; le32 0; le32 0
  for ((y = 0; y < $2; y++)); do
    printf '\xff\xff\xff%.0s' $(seq $(($1 / 2)))
    printf '\x00\x00\x00%.0s' $(seq $(($1 / 2)))
  done
}
# with_orientation VALUE < JPEG: the JPEG with an EXIF block (big-endian
# TIFF, one directory entry) naming orientation VALUE right behind its SOI.
with_orientation() {
  local jpeg
  jpeg=$(mktemp -p .)
  cat >"$jpeg"
  head -c 2 "$jpeg"
  printf '\xff\xe1\x00\x22Exif\x00\x00MM\x00\x2a\x00\x00\x00\x08\x00\x01'
  printf "\\x01\\x12\\x00\\x03\\x00\\x00\\x00\\x01\\x00\\x0$1\\x00\\x00\\x00\\x00\\x00\\x00"
  tail -c +3 "$jpeg"
  rm -f "$jpeg"
}
# size_of FILE: "WIDTHxHEIGHT" as info reports it.
size_of() { pvimage info "$1" | awk '$1 == "width:" { w = $2 } $1 == "height:" { h = $2 } END { print w "x" h }'; }
# pixel RAW WIDTH X Y: the blue byte of pixel (X, Y) of a .raw file.
pixel() { od -An -tu1 -j $(((($4 * $2) + $3) * 4)) -N1 "$1" | tr -d ' '; }

make_halves 32 16 >halves.bmp
# PNG is deflated by default, in the smallest colour type; --compression 0 is
# the library's writer (RGBA, stored).
expect 0 "" -- pvimage convert --compression 0 sample.bmp stored.png
expect 0 "" -- pvimage convert sample.bmp deflated.png
[ "$(stat -c %s deflated.png)" -lt $(($(stat -c %s stored.png) / 2)) ] ||
  fail "the default PNG ($(stat -c %s deflated.png) bytes) is not deflated ($(stat -c %s stored.png) stored)"
expect 0 "" -- pvimage convert --compression 9 sample.bmp level9.png
cmp -s deflated.png level9.png && fail "--compression 9 wrote the bytes of level 6"
while IFS='|' read -r colour input options; do
  expect 0 "" -- pvimage convert $options "$input" reduced.png
  expect 0 "" -- pvimage info --json reduced.png
  has out.txt "\"colourType\": $colour"
done <<'CASES'
2|sample.bmp
0|halves.bmp
2|stored.png
6|sample.gif|--frame 3
CASES
expect 0 "" -- pvimage convert sample.bmp deflated.png.qbx
expect 0 "" -- pvimage info --json deflated.png.qbx
has out.txt '"colourType": 2'
# JPEG at quality 90 by default; 50 is the library's writer.
expect 0 "" -- pvimage convert sample.bmp q90.jpg
expect 0 "" -- pvimage convert --quality 90 sample.bmp q90again.jpg
expect 0 "" -- pvimage convert --quality 50 sample.bmp q50.jpg
cmp -s q90.jpg q90again.jpg || fail "the default JPEG quality is not 90"
[ "$(stat -c %s q90.jpg)" -gt "$(stat -c %s q50.jpg)" ] || fail "quality 90 is no larger than quality 50"
for bad in "--quality 0|--quality wants a whole number from 1 to 100, not '0'" \
           "--compression 10|--compression wants a whole number from 0 to 9, not '10'" \
           "--resize 10|--resize wants WIDTHxHEIGHT, each from 1 to 16383, not '10'" \
           "--fit x|--fit wants WIDTHxHEIGHT, WIDTHx or xHEIGHT, each from 1 to 16383, not 'x'" \
           "--fit 10x --resize 5x5|--resize and --fit cannot be given together"; do
  expect 2 "pvimage: ${bad#*|} (see pvimage convert --help)" -- pvimage convert ${bad%%|*} sample.bmp bad.png
done
[ ! -e bad.png ] || fail "a refused setting left its output"

# Resize and fit, in single and batch conversion and in sheet and frames
# (sample.bmp is 96 x 64, sample.gif 64 x 48).
while IFS='|' read -r options want; do
  expect 0 "" -- pvimage convert $options sample.bmp sized.png
  [ "$(size_of sized.png)" = "$want" ] || fail "convert $options gave $(size_of sized.png), not $want"
done <<'CASES'
--fit 256x|96x64
--fit 48x|48x32
--fit x16|24x16
--fit 30x30|30x20
--fit 1000x1000|96x64
--resize 200x10|200x10
--resize 7x7|7x7
CASES
mkdir -p fit-in && cp sample.bmp fit-in/a.bmp && cp halves.bmp fit-in/b.bmp
expect 0 "" -- pvimage convert --quiet --fit 16x --to jpg fit-in fit-out
[ "$(size_of fit-out/a.jpg) $(size_of fit-out/b.jpg)" = "16x11 16x8" ] ||
  fail "a batch --fit 16x gave $(size_of fit-out/a.jpg) and $(size_of fit-out/b.jpg)"
expect 0 "" -- pvimage sheet --columns 5 sample.gif full-sheet.png
expect 0 "" -- pvimage sheet --columns 5 --fit 32x sample.gif small-sheet.png
[ "$(size_of full-sheet.png)" != "$(size_of small-sheet.png)" ] || fail "sheet --fit 32x kept the cell size"
expect 0 "" -- pvimage frames --fit x12 sample.gif fit-frames
[ "$(size_of fit-frames/sample_000.png)" = "16x12" ] || fail "frames --fit x12 gave $(size_of fit-frames/sample_000.png)"

# EXIF orientation: reported by info, applied by --auto-orient only.
expect 0 "" -- pvimage convert halves.bmp halves.jpg
with_orientation 6 <halves.jpg >turned.jpg
expect 0 "" -- pvimage info turned.jpg
has out.txt "orientation: 6"
expect 0 "" -- pvimage info --json turned.jpg
has out.txt '"orientation": 6'
expect 0 "" -- pvimage info halves.jpg
grep -q orientation out.txt && fail "a JPEG without EXIF reports an orientation"
expect 0 "" -- pvimage convert turned.jpg stays.raw
[ "$(stat -c %s stays.raw)" = $((32 * 16 * 4)) ] || fail "without --auto-orient the pixels changed"
# Turned a quarter clockwise, the white left half becomes the top half.
expect 0 "" -- pvimage convert --auto-orient turned.jpg upright.raw
[ "$(stat -c %s upright.raw)" = $((16 * 32 * 4)) ] || fail "--auto-orient did not turn a 32 x 16 picture"
[ "$(pixel upright.raw 16 8 4)" -gt 200 ] && [ "$(pixel upright.raw 16 8 28)" -lt 50 ] ||
  fail "--auto-orient 6: top $(pixel upright.raw 16 8 4), bottom $(pixel upright.raw 16 8 28)"
expect 0 "" -- pvimage convert --auto-orient --fit x8 turned.jpg upright.png
[ "$(size_of upright.png)" = "4x8" ] || fail "--auto-orient --fit x8 gave $(size_of upright.png)"
with_orientation 3 <halves.jpg >half-round.jpg
expect 0 "" -- pvimage convert --auto-orient half-round.jpg half-round.raw
[ "$(pixel half-round.raw 32 4 8)" -lt 50 ] && [ "$(pixel half-round.raw 32 28 8)" -gt 200 ] ||
  fail "--auto-orient 3 did not swap the halves"
expect 0 "" -- pvimage wrap turned.jpg wrapped.qbx
expect 0 "" -- pvimage convert --auto-orient wrapped.qbx upright-from-container.raw
cmp -s upright.raw upright-from-container.raw || fail "--auto-orient ignored a container's JPEG"

# --- manual page and completion ----------------------------------------------------------------
if [ -n "${PVIMAGE_MANPAGE:-}" ]; then
  for command in info convert frames sheet wrap unwrap formats version help; do
    grep -q "^\.SS $command$" "$PVIMAGE_MANPAGE" || fail "the manual page has no section for $command"
  done
  grep -q '^\.SH SYNOPSIS' "$PVIMAGE_MANPAGE" || fail "the manual page has no synopsis"
  for section in '"EXIT STATUS"' EXAMPLES '"SEE ALSO"'; do
    grep -q "^\.SH $section" "$PVIMAGE_MANPAGE" || fail "the manual page has no $section section"
  done
  ! grep -qiE 'this text|^\.SS "(Exit status|Commands):"' "$PVIMAGE_MANPAGE" ||
    fail "the manual page keeps help2man leftovers: $(grep -iE 'this text|^\.SS' "$PVIMAGE_MANPAGE" | head -3)"
else
  skip "the manual page (not built here)"
fi
if [ -n "${PVIMAGE_COMPLETION:-}" ]; then
  # complete WORD...: what the completion offers for the last word.
  complete_words() {
    bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _pvimage; printf "%s\n" "${COMPREPLY[@]}"' \
      - "$PVIMAGE_COMPLETION" "$@"
  }
  [ "$(complete_words pvimage co)" = "convert" ] || fail "completion of 'co': $(complete_words pvimage co)"
  [ "$(complete_words pvimage convert --to p)" = "$(printf 'png\npng.qbx')" ] ||
    fail "completion of --to p: $(complete_words pvimage convert --to p)"
  # A name with spaces is one word; a folder ends in a slash.
  mkdir -p "complete here/a folder" && touch "complete here/my picture.png"
  [ "$(complete_words pvimage info "complete here/m")" = "complete here/my picture.png" ] ||
    fail "completion of a name with spaces: $(complete_words pvimage info "complete here/m")"
  [ "$(complete_words pvimage convert "complete here/a")" = "complete here/a folder/" ] ||
    fail "completion of a folder: $(complete_words pvimage convert "complete here/a")"
  [ "$(complete_words pvimage help fo)" = "formats" ] || fail "completion of 'help fo': $(complete_words pvimage help fo)"
  [ "$(complete_words pvimage formats --)" = "$(printf -- '--json\n--help')" ] ||
    fail "completion of 'formats --': $(complete_words pvimage formats --)"
  # Every option a command's help names is offered for that command.
  for command in info convert frames sheet wrap unwrap formats; do
    offered=$(complete_words pvimage "$command" --)
    for option in $(pvimage "$command" --help | grep -oE -- '--[a-z][a-z0-9-]*' | sort -u); do
      grep -qx -- "$option" <<<"$offered" || fail "completion of '$command --' lacks $option"
    done
  done
else
  skip "the bash completion (not given)"
fi

for reason in "${skipped[@]}"; do echo "skipped: $reason"; done
if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "all tool checks passed"
