#!/usr/bin/env bash
# The pvimage tool's checks: never over an input, unless --force.
# Usage: overwrite.sh PVIMAGE PVIMAGE_SAMPLE (the environment: see ../helpers.sh)
# shellcheck source=tests/tool/helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/../helpers.sh" "$@"

mkdir -p own
cp sample.bmp own/same.bmp
cp sample.gif own/anim.gif
ln -f own/same.bmp linked.bmp
cp own/same.bmp before.bmp
expect 1 "pvimage: cannot write own/same.bmp: it is an input (--force writes over it)" -- \
  pvimage convert own/same.bmp own/same.bmp
expect 1 "pvimage: cannot write linked.bmp: it is the input ./own/same.bmp (--force writes over it)" -- \
  pvimage convert ./own/same.bmp linked.bmp
expect 1 "pvimage: cannot write own${sep}same.bmp: it is an input (--force writes over it)" -- \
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

finish
