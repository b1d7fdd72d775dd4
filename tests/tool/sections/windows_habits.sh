#!/usr/bin/env bash
# The pvimage tool's checks: what Windows users type. Wildcards in input
# arguments, which cmd.exe hands over as typed, are expanded by the tool on
# Windows (a pattern that matches nothing is an error naming it; outputs are
# never expanded); a POSIX shell expands them itself, so there the tool takes
# them as names. "/?" asks for the help.
# Usage: windows_habits.sh PVIMAGE PVIMAGE_SAMPLE (the environment: see ../helpers.sh)
# shellcheck source=tests/tool/helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/../helpers.sh" "$@"

mkdir -p wild
cp sample.bmp wild/B.bmp
cp sample.bmp wild/a.bmp
cp sample.gif wild/c.gif
if native; then
  expect 1 "pvimage: cannot read wild/*.bmp: no such file or directory" -- pvimage info 'wild/*.bmp'
  skip "wildcards expanded by the tool (Windows: under Wine)"
else
  expect 0 "" -- pvimage info 'wild/*.bmp'
  [ "$(grep -v '^ ' out.txt)" = "wild/a.bmp
wild/B.bmp" ] || fail "info *.bmp named $(grep -v '^ ' out.txt)"
  expect 0 "" -- pvimage info 'wild\?.GIF'
  [ "$(head -n 1 out.txt)" = 'wild\c.gif' ] || fail "info ?.GIF named $(head -n 1 out.txt)"
  # What matches is read; the pattern that matches nothing fails as a file.
  expect 1 "pvimage: cannot read wild/*.png: no file matches it" -- pvimage info --json 'wild/*.png' 'wild/c.*'
  has out.txt '"file": "wild/*.png"'
  has out.txt '"file": "wild/c.gif"'
  expect 1 "pvimage: cannot read nowhere/*.bmp: no such file or directory" -- pvimage info 'nowhere/*.bmp'
  # Two inputs make a batch; one stays a single conversion.
  expect 0 "" -- pvimage convert --quiet 'wild/*.bmp' wild-out
  [ -f wild-out/a.png ] && [ -f wild-out/B.png ] || fail "the batch of *.bmp wrote $(ls wild-out)"
  expect 0 "" -- pvimage convert 'wild/c.*' one.png
  [ -f one.png ] || fail "convert c.* wrote no one.png"
  expect 2 "pvimage: wild/*.bmp names 2 files; frames reads one (see pvimage frames --help)" -- \
    pvimage frames 'wild/*.bmp' frames-out
  expect 0 "" -- pvimage sheet 'wild/?.gif' sheet.png
  [ -f sheet.png ] || fail "sheet ?.gif wrote nothing"
fi

expect 0 "" -- pvimage '/?'
has out.txt "Usage: pvimage COMMAND"
expect 0 "" -- pvimage convert '/?'
has out.txt "Usage: pvimage convert"
finish
