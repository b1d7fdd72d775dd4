#!/usr/bin/env bash
# The pvimage tool's checks: standard input and output.
# Usage: stdio.sh PVIMAGE PVIMAGE_SAMPLE (the environment: see ../helpers.sh)
# shellcheck source=tests/tool/helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/../helpers.sh" "$@"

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

finish
