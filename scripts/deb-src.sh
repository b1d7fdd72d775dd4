#!/usr/bin/env bash
# Adds deb-src entries mirroring the configured Debian deb entries (deb822
# files and one-line lists alike) and updates apt's lists, unless some deb-src
# entry exists already; `apt-get source` needs them. This changes the
# machine: it writes /etc/apt/sources.list.d/pvimage-deb-src.{sources,list}.
# Usage: scripts/deb-src.sh
set -euo pipefail

if grep -rqsE '^[^#]*(Types:.*deb-src|^deb-src[[:space:]])' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  exit 0
fi
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"

stanzas="" lines=""
for file in /etc/apt/sources.list.d/*.sources; do
  [ -f "$file" ] || continue
  stanzas+=$(awk '
    function flush() {
      if (n && deb && debian && enabled) { for (i = 1; i <= n; i++) print lines[i]; print "" }
      n = 0; deb = 0; debian = 0; enabled = 1
    }
    BEGIN { enabled = 1 }
    /^[ \t]*$/ { flush(); next }
    /^[ \t]*#/ { next }
    $1 == "Types:" { for (i = 2; i <= NF; i++) if ($i == "deb") deb = 1; $0 = "Types: deb-src" }
    $1 == "URIs:" && /debian/ { debian = 1 }
    $1 == "Enabled:" && $2 == "no" { enabled = 0 }
    { lines[++n] = $0 }
    END { flush() }' "$file")$'\n'
done
for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [ -f "$file" ] || continue
  lines+=$(awk '$1 == "deb" && /debian/ { sub(/^deb/, "deb-src"); print }' "$file")$'\n'
done
[ -n "${stanzas//[$'\n' ]/}${lines//[$'\n' ]/}" ] || { echo "deb-src.sh: no Debian sources to add deb-src entries for" >&2; exit 1; }
echo "Adding deb-src entries for the configured Debian sources"
[ -z "${stanzas//[$'\n' ]/}" ] || printf '%s\n' "$stanzas" | $sudo tee /etc/apt/sources.list.d/pvimage-deb-src.sources >/dev/null
[ -z "${lines//[$'\n' ]/}" ] || printf '%s\n' "$lines" | $sudo tee /etc/apt/sources.list.d/pvimage-deb-src.list >/dev/null
$sudo apt-get update -qq
