#!/usr/bin/env bash
# The pvimage tool's checks: a batch whose jobs would together need more
# memory than the address space leaves runs fewer of them at once than it
# asked, converts every file rather than failing some, and says so once.
# 24 one-pixel GIFs on a 4096 x 4096 screen each need 192 MiB as the host
# estimates it from the header (the decoder's canvas, the frame, the PNG
# output at most): 4.5 GiB at once, more than a 32-bit process has, or a
# 64-bit one under ulimit -v 1500000.
# Usage: batch_memory.sh PVIMAGE PVIMAGE_SAMPLE (the environment: see ../helpers.sh)
# shellcheck source=tests/tool/helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/../helpers.sh" "$@"

# The tool's word size: from the PE header under the emulator, else ELF's class.
tool_bits() {
  local header
  if native; then
    [ "$(od -An -tu1 -j4 -N1 "$tool_program" | tr -d ' ')" = 1 ] && echo 32 || echo 64
    return
  fi
  header=$(od -An -tu4 -j60 -N4 "$tool_program" | tr -d ' ')
  [ "$(od -An -tx2 -j$((header + 4)) -N2 "$tool_program" | tr -d ' ')" = 8664 ] && echo 64 || echo 32
}

# check_held COMMAND...: converts mem-in with 24 jobs asked, every file
# converted, one warning line.
check_held() {
  "$@" convert --jobs 24 mem-in --to png mem-out >out.txt 2>err.txt || fail "the batch failed: $(cat err.txt)"
  [ "$(find mem-out -name '*.png' | wc -l)" -eq 24 ] || fail "the batch converted $(find mem-out -name '*.png' | wc -l) of 24"
  grep -Eqx 'pvimage: warning: ran as few as [0-9]+ jobs at once, fewer than asked: together their images needed more than the [0-9]+ MiB of address space the batch can use' err.txt &&
    [ "$(wc -l <err.txt)" -eq 1 ] || fail "the batch said $(cat err.txt)"
  has out.txt "converted 24 files into mem-out"
  no_leftovers mem-out
}

mkdir -p mem-in
for i in $(seq -w 1 24); do make_gif 4096 4096 1 >"mem-in/s$i.gif"; done
if [ "$(tool_bits)" = 32 ]; then
  check_held pvimage
elif memory_limits_apply; then
  # glibc gives each thread an arena that reserves 64 MiB of address space,
  # which ulimit -v counts as well: one arena keeps the test about the jobs.
  limited() { (ulimit -v 1500000; MALLOC_ARENA_MAX=1 exec "$tool_program" "$@"); }
  check_held limited
else
  skip "fewer jobs at once where memory is short (a 64-bit build under Wine or AddressSanitizer: no address-space limit to meet)"
fi
finish
