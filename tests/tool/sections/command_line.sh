#!/usr/bin/env bash
# The pvimage tool's checks: help, version, command line.
# Usage: command_line.sh PVIMAGE PVIMAGE_SAMPLE (the environment: see ../helpers.sh)
# shellcheck source=tests/tool/helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/../helpers.sh" "$@"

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

finish
