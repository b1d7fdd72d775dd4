#!/usr/bin/env bash
# The pvimage tool's checks: manual page and completion.
# Usage: manpage_completion.sh PVIMAGE PVIMAGE_SAMPLE (the environment: see ../helpers.sh)
# shellcheck source=tests/tool/helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/../helpers.sh" "$@"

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

finish
