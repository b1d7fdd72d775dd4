#!/usr/bin/env bash
# Measures the tool's output against ImageMagick and vips:
#  1. PNG: the corpus' JPEG and PNG suites converted to PNG, one file at a
#     time, by `pvimage convert` (at each --compression given) and by
#     ImageMagick's `convert`: total bytes, and seconds per megapixel for the
#     whole command and for the writer alone (the command less a decode to
#     raw pixels, measured the same way).
#  2. Thumbnails: --fit 256x256 of 1-megapixel JPEGs, one process per file
#     at the same parallelism for every tool, against `vipsthumbnail` and
#     `convert -thumbnail`.
# Only files that every tool reads count, so the totals cover the same pictures.
# Usage: scripts/bench-output.sh [LEVEL...]   (default: 6)
# Environment: PVIMAGE_CORPUS (default /work/shared/corpus), PVIMAGE_JOBS
# (parallelism of the thumbnails, default 4), PVIMAGE_TOOL (a pvimage to
# measure instead of building build/release).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
corpus=${PVIMAGE_CORPUS:-/work/shared/corpus}
jobs=${PVIMAGE_JOBS:-4}
levels=("${@:-6}")
"$root/scripts/deps.sh" imagemagick libvips-tools
if [ -z "${PVIMAGE_TOOL:-}" ]; then
  CMAKE_BUILD_PARALLEL_LEVEL=$jobs "$root/scripts/build.sh" "$root/build/release" >/dev/null
  tool="$root/build/release/tools/pvimage"
else
  tool=$PVIMAGE_TOOL
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

now() { date +%s.%N; }
# seconds COMMAND...: the wall time of the command, its output thrown away.
seconds() {
  local start end
  start=$(now)
  "$@" >/dev/null 2>&1 || return 1
  end=$(now)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f", b - a }'
}

# --- 1. PNG ---------------------------------------------------------------------------
echo "== PNG from the corpus' JPEG and PNG suites"
mapfile -t inputs < <(find "$corpus/jpeg" "$corpus/png" -type f \( -iname '*.jpg' -o -iname '*.jpeg' -o -iname '*.png' \) | sort)
kept=()
megapixels=0
for input in "${inputs[@]}"; do
  # Files the library decodes (a frame, not only a header) and ImageMagick reads.
  "$tool" convert "$input" "$work/probe.raw" >/dev/null 2>&1 || continue
  convert "$input[0]" "$work/probe.png" >/dev/null 2>&1 || continue
  size=$("$tool" info --json "$input" | awk -F': ' '/"width"/ { w = $2 + 0 } /"height"/ { h = $2 + 0 } END { print w * h }')
  megapixels=$(awk -v m="$megapixels" -v s="$size" 'BEGIN { print m + s / 1e6 }')
  kept+=("$input")
done
printf '%d files, %.2f megapixels (of %d found)\n' "${#kept[@]}" "$megapixels" "${#inputs[@]}"

# total LABEL DECODE_ONLY COMMAND_PREFIX...: runs the command on every kept
# file into $work/out.png and prints bytes and time.
measure() {
  local time=0 bytes=0 t
  for input in "${kept[@]}"; do
    rm -f "$work/out.png"
    t=$(seconds "$@" "$input")
    time=$(awk -v a="$time" -v b="$t" 'BEGIN { print a + b }')
    [ ! -f "$work/out.png" ] || bytes=$((bytes + $(stat -c %s "$work/out.png")))
  done
  echo "$bytes $time"
}
pv_png() { "$tool" convert --compression "$level" "$1" "$work/out.png"; }
pv_raw() { "$tool" convert "$1" "$work/out.raw"; }
im_png() { convert "$1[0]" "$work/out.png"; }
im_raw() { convert "$1[0]" "rgba:$work/out.raw"; }
read -r _ pv_decode < <(measure pv_raw)
read -r _ im_decode < <(measure im_raw)
read -r im_bytes im_time < <(measure im_png)
printf '| writer | bytes | x ImageMagick | s/MP, whole command | s/MP, writer alone |\n|---|---|---|---|---|\n'
row() {
  awk -v n="$1" -v b="$2" -v ib="$im_bytes" -v t="$3" -v d="$4" -v mp="$megapixels" \
    'BEGIN { printf "| %s | %d | %.3f | %.4f | %.4f |\n", n, b, b / ib, t / mp, (t - d) / mp }'
}
row "ImageMagick convert" "$im_bytes" "$im_time" "$im_decode"
for level in "${levels[@]}"; do
  read -r bytes time < <(measure pv_png)
  row "pvimage --compression $level" "$bytes" "$time" "$pv_decode"
done

# --- 2. thumbnails --------------------------------------------------------------------
echo
echo "== thumbnails (--fit 256x256) of 1-megapixel JPEGs, $jobs at a time"
mkdir -p "$work/photos" "$work/thumbs"
# The corpus' larger photographs, each resized to 1152 x 864 at quality 90,
# cycled until there are 96.
mapfile -t photos < <(find "$corpus/jpeg" -type f -iname '*.jpg' -size +20k | sort)
n=0
for ((i = 0; n < 96 && i < 96 * 4; i++)); do
  "$tool" convert --resize 1152x864 "${photos[i % ${#photos[@]}]}" "$work/photos/p$n.jpg" >/dev/null 2>&1 &&
    n=$((n + 1))
done
# Each tool on every photo, one process per file, $jobs at a time.
thumbs() {
  local start end
  rm -rf "$work/thumbs" && mkdir "$work/thumbs"
  start=$(now)
  find "$work/photos" -name '*.jpg' -print0 | xargs -0 -P "$jobs" -n 1 bash -c "$1" _
  end=$(now)
  awk -v a="$start" -v b="$end" -v n="$n" 'BEGIN { printf "%.4f %.2f\n", b - a, 1000 * (b - a) / n }'
}
export tool work
read -r pv_s pv_ms < <(thumbs '"$tool" convert --fit 256x256 "$1" "$work/thumbs/$(basename "$1")"')
read -r vips_s vips_ms < <(thumbs 'vipsthumbnail "$1" -s 256x256 -o "$work/thumbs/%s.jpg"')
read -r im_s im_ms < <(thumbs 'convert "$1" -thumbnail 256x256 "$work/thumbs/$(basename "$1")"')
printf '%d photos of 1152 x 864 (from %d corpus files)\n' "$n" "${#photos[@]}"
printf '| tool | seconds | ms per file | pvimage / tool |\n|---|---|---|---|\n'
for entry in "pvimage convert --fit 256x256|$pv_s|$pv_ms" "vipsthumbnail -s 256x256|$vips_s|$vips_ms" \
             "convert -thumbnail 256x256|$im_s|$im_ms"; do
  IFS='|' read -r name s ms <<<"$entry"
  awk -v n="$name" -v s="$s" -v ms="$ms" -v pv="$pv_s" 'BEGIN { printf "| %s | %.3f | %.2f | %.2f |\n", n, s, ms, pv / s }'
done
