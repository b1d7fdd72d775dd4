#!/usr/bin/env bash
# The pvimage tool's checks: write errors and the temporary-name rule.
# Usage: writes.sh PVIMAGE PVIMAGE_SAMPLE (the environment: see ../helpers.sh)
# shellcheck source=tests/tool/helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/../helpers.sh" "$@"

expect 1 "pvimage: cannot write out.xyz: unknown extension .xyz (known: .png, .jpg, .jpeg, .bmp, .raw, .qbx)" -- pvimage convert text.txt out.xyz
expect 1 "pvimage: cannot write out: no extension names the format" -- pvimage convert text.txt out
expect 1 "pvimage: cannot write standard output: unknown extension .xyz (known: .png, .jpg, .jpeg, .bmp, .raw, .qbx)" -- pvimage convert --to xyz sample.bmp -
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

finish
