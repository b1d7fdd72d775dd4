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
#  3. A 12-megapixel phone photo (4032 x 3024, quality 90, 4:2:0, made in
#     code by bench/phone_photos.py) to --fit 256x256: the median wall time
#     and peak resident memory (/usr/bin/time) of one process, against
#     `vipsthumbnail` and `convert -thumbnail`; and the same photo tagged
#     with a Display P3 profile, kept and converted to sRGB (--colour srgb).
#  4. A batch of 300 such photos (ten made, each copied 30 times) with
#     --jobs N, against N `vipsthumbnail` and N `mogrify -thumbnail`
#     processes of one thread each over the same files.
#  5. Python: read(fit=(256, 256)) of a 2400 x 1600 JPEG against Pillow's
#     draft + thumbnail, in files per second (bench/thumbnail_python.py).
#  6. Palettes: every frame of the corpus' GIFs as PNG, `pvimage frames`
#     against `convert IN.gif -coalesce OUT_%03d.png`, in bytes.
# Only files that every tool reads count, so the totals cover the same pictures.
# Usage: scripts/bench-output.sh [LEVEL...]   (default: 6)
# Environment: PVIMAGE_CORPUS (default /work/shared/corpus), PVIMAGE_JOBS
# (parallelism of the thumbnails and the batch, default 4), PVIMAGE_TOOL (a
# pvimage to measure instead of building build/release) and PVIMAGE_PYTHON
# (the folder holding its Python module, default build/release/python);
# PVIMAGE_BEFORE_TOOL and PVIMAGE_BEFORE_PYTHON: an earlier build measured
# beside it in sections 3 to 6, for before-and-after figures from one run.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
corpus=${PVIMAGE_CORPUS:-/work/shared/corpus}
jobs=${PVIMAGE_JOBS:-4}
levels=("${@:-6}")
"$root/scripts/deps.sh" imagemagick libvips-tools python3-pil time
if [ -z "${PVIMAGE_TOOL:-}" ]; then
  CMAKE_BUILD_PARALLEL_LEVEL=$jobs "$root/scripts/build.sh" "$root/build/release" >/dev/null
  tool="$root/build/release/tools/pvimage"
else
  tool=$PVIMAGE_TOOL
fi
python_module=${PVIMAGE_PYTHON:-$root/build/release/python}
before_tool=${PVIMAGE_BEFORE_TOOL:-}
before_python=${PVIMAGE_BEFORE_PYTHON:-}
# Debian's ImageMagick binaries themselves, not whatever `convert` a PATH finds first.
magick=$(command -v convert-im6.q16 || command -v convert)
mogrify=$(command -v mogrify-im6.q16 || command -v mogrify)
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
  "$magick" "${input}[0]" "$work/probe.png" >/dev/null 2>&1 || continue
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
im_png() { "$magick" "${1}[0]" "$work/out.png"; }
im_raw() { "$magick" "${1}[0]" "rgba:$work/out.raw"; }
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
export magick
read -r pv_s pv_ms < <(thumbs '"$tool" convert --fit 256x256 "$1" "$work/thumbs/$(basename "$1")"')
read -r vips_s vips_ms < <(thumbs 'vipsthumbnail "$1" -s 256x256 -o "$work/thumbs/%s.jpg"')
read -r im_s im_ms < <(thumbs '"$magick" "$1" -thumbnail 256x256 "$work/thumbs/$(basename "$1")"')
printf '%d photos of 1152 x 864 (from %d corpus files)\n' "$n" "${#photos[@]}"
printf '| tool | seconds | ms per file | pvimage / tool |\n|---|---|---|---|\n'
for entry in "pvimage convert --fit 256x256|$pv_s|$pv_ms" "vipsthumbnail -s 256x256|$vips_s|$vips_ms" \
             "convert -thumbnail 256x256|$im_s|$im_ms"; do
  IFS='|' read -r name s ms <<<"$entry"
  awk -v n="$name" -v s="$s" -v ms="$ms" -v pv="$pv_s" 'BEGIN { printf "| %s | %.3f | %.2f | %.2f |\n", n, s, ms, pv / s }'
done

# --- 3. a 12-megapixel phone photo ------------------------------------------------------
echo
echo "== a 12-megapixel phone photo (4032 x 3024, quality 90, 4:2:0) to 256 x 192"
mkdir -p "$work/phone"
/usr/bin/python3 "$root/bench/phone_photos.py" "$work/phone" 10
phone=$work/phone/photo_000.jpg
printf '%s, %d bytes\n' "$(basename "$phone")" "$(stat -c %s "$phone")"
# phone_add NAME COMMAND...: a contender; each runs 15 times, the contenders
# in turn, for the median wall time and peak resident memory.
phone_names=()
phone_commands=()
phone_add() { phone_names+=("$1"); shift; phone_commands+=("$(printf '%q ' "$@")"); }
phone_add "pvimage convert --fit 256x256" "$tool" convert --force --fit 256x256 "$phone" "$work/phone-pv.jpg"
[ -z "$before_tool" ] ||
  phone_add "pvimage before (no shrink-on-load)" "$before_tool" convert --force --fit 256x256 "$phone" "$work/phone-before.jpg"
# The same pixels tagged Display P3: what converting to sRGB adds to the thumbnail.
/usr/bin/python3 "$root/bench/phone_photos.py" --display-p3 "$work/phone-p3" 1
phone_p3=$work/phone-p3/photo_000.jpg
phone_add "pvimage convert --fit 256x256, P3-tagged (profile kept)" \
  "$tool" convert --force --fit 256x256 "$phone_p3" "$work/phone-p3-kept.jpg"
phone_add "pvimage convert --fit 256x256 --colour srgb, P3-tagged" \
  "$tool" convert --force --fit 256x256 --colour srgb "$phone_p3" "$work/phone-p3-srgb.jpg"
phone_add "vipsthumbnail -s 256x256" vipsthumbnail "$phone" -s 256x256 -o "$work/phone-vips.jpg"
phone_add "convert -thumbnail 256x256" "$magick" "$phone" -thumbnail 256x256 "$work/phone-im.jpg"
declare -A phone_times phone_peaks
for ((run = 0; run < 15; run++)); do
  for i in "${!phone_names[@]}"; do
    line=$(eval "/usr/bin/time -f '%e %M' ${phone_commands[i]}" 2>&1 >/dev/null | tail -1)
    phone_times[$i]+="${line%% *} "
    phone_peaks[$i]+="${line##* } "
  done
done
median() { tr ' ' '\n' | grep . | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
printf '| tool | median ms | peak MB | x vipsthumbnail time | x first row memory |\n|---|---|---|---|---|\n'
vips_index=0
for i in "${!phone_names[@]}"; do [[ ${phone_names[i]} == vips* ]] && vips_index=$i; done
vips_ms=$(median <<<"${phone_times[$vips_index]}" | awk '{ print $1 * 1000 }')
first_mb=$(median <<<"${phone_peaks[0]}" | awk '{ print $1 / 1024 }')
for i in "${!phone_names[@]}"; do
  ms=$(median <<<"${phone_times[$i]}" | awk '{ print $1 * 1000 }')
  mb=$(median <<<"${phone_peaks[$i]}" | awk '{ print $1 / 1024 }')
  awk -v n="${phone_names[i]}" -v ms="$ms" -v mb="$mb" -v v="$vips_ms" -v f="$first_mb" \
    'BEGIN { printf "| %s | %.0f | %.1f | %.2f | %.2f |\n", n, ms, mb, ms / v, mb / f }'
done
echo "(/usr/bin/time gives wall times in hundredths: medians of 15 runs each)"
# What --colour srgb adds, timed finer than /usr/bin/time tells: 31 runs of
# each in turn, by Python's clock.
/usr/bin/python3 - "$tool" "$phone_p3" "$work/phone-p3-timed.jpg" <<'PYTHON'
import statistics, subprocess, sys, time
tool, photo, out = sys.argv[1:]
runs = {"kept": [], "srgb": []}
for _ in range(31):
    for name, extra in (("kept", []), ("srgb", ["--colour", "srgb"])):
        start = time.perf_counter()
        subprocess.run([tool, "convert", "--force", "--fit", "256x256", *extra, photo, out], check=True)
        runs[name].append(time.perf_counter() - start)
kept, srgb = (statistics.median(runs[name]) * 1000 for name in ("kept", "srgb"))
print(f"--colour srgb on the P3-tagged photo: {srgb:.1f} ms against {kept:.1f} ms kept, +{(srgb / kept - 1) * 100:.1f}%")
PYTHON

# --- 4. a batch of 300 phone photos -----------------------------------------------------
echo
echo "== 300 phone photos to --fit 256x256, $jobs at a time"
mkdir -p "$work/batch"
for ((i = 0; i < 300; i++)); do cp "$work/phone/photo_$(printf %03d $((i % 10))).jpg" "$work/batch/p$i.jpg"; done
per_process=$(((300 + jobs - 1) / jobs))
# batch_run COMMAND...: seconds for the whole batch into a fresh $work/batch-out.
batch_run() {
  rm -rf "$work/batch-out" && mkdir "$work/batch-out"
  seconds "$@"
}
export mogrify work
batch_rows=()
batch_rows+=("pvimage convert --jobs $jobs|$(batch_run "$tool" convert --quiet --jobs "$jobs" --fit 256x256 --to jpg \
  "$work/batch" "$work/batch-out")")
[ -z "$before_tool" ] || batch_rows+=("pvimage before, --jobs $jobs|$(batch_run "$before_tool" convert --quiet \
  --jobs "$jobs" --fit 256x256 --to jpg "$work/batch" "$work/batch-out")")
batch_rows+=("$jobs x vipsthumbnail (VIPS_CONCURRENCY=1)|$(batch_run bash -c 'find "$work/batch" -name "*.jpg" -print0 |
  VIPS_CONCURRENCY=1 xargs -0 -P "$1" -n "$2" vipsthumbnail -s 256x256 -o "$work/batch-out/%s.jpg"' _ "$jobs" "$per_process")")
batch_rows+=("$jobs x mogrify -thumbnail (MAGICK_THREAD_LIMIT=1)|$(batch_run bash -c 'find "$work/batch" -name "*.jpg" -print0 |
  MAGICK_THREAD_LIMIT=1 xargs -0 -P "$1" -n "$2" "$mogrify" -path "$work/batch-out" -thumbnail 256x256' _ "$jobs" "$per_process")")
printf '| batch | seconds | files per second | x pvimage files per second |\n|---|---|---|---|\n'
pv_batch=${batch_rows[0]##*|}
for row in "${batch_rows[@]}"; do
  awk -v n="${row%|*}" -v s="${row##*|}" -v pv="$pv_batch" \
    'BEGIN { printf "| %s | %.2f | %.1f | %.2f |\n", n, s, 300 / s, pv / s }'
done

# --- 5. Python: read(fit=) against Pillow ----------------------------------------------
echo
echo "== Python: a 2400 x 1600 JPEG (quality 90, 4:2:0) to fit 256 x 256"
/usr/bin/python3 "$root/bench/phone_photos.py" "$work/mid" 1 2400 1600
for module in "$python_module" ${before_python:+"$before_python"}; do
  echo "module: $module"
  PYTHONPATH="$module" PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 "$root/bench/thumbnail_python.py" \
    "$work/mid/photo_000.jpg"
done

# --- 6. palettes: GIF frames as PNG -----------------------------------------------------
echo
echo "== every frame of the corpus' GIFs as PNG"
mapfile -t gifs < <(find "$corpus/gif" -type f -iname '*.gif' | sort)
pv_bytes=0 before_bytes=0 im_bytes=0 frames=0 gif_count=0
gif_notes=()
for gif in "${gifs[@]}"; do
  rm -rf "$work/gif" && mkdir -p "$work/gif/pv" "$work/gif/im" "$work/gif/before"
  "$tool" frames "$gif" "$work/gif/pv" >/dev/null 2>&1 || continue
  "$magick" "$gif" -coalesce "$work/gif/im/out_%03d.png" >/dev/null 2>&1 || continue
  count=$(find "$work/gif/pv" -name '*.png' | wc -l)
  # Only GIFs of which both give every frame.
  [ "$count" -eq "$(find "$work/gif/im" -name '*.png' | wc -l)" ] || continue
  if [ -n "$before_tool" ]; then
    "$before_tool" frames "$gif" "$work/gif/before" >/dev/null 2>&1 || continue
    before_bytes=$((before_bytes + $(find "$work/gif/before" -name '*.png' -printf '%s\n' | awk '{ s += $1 } END { print s + 0 }')))
  fi
  pv_one=$(find "$work/gif/pv" -name '*.png' -printf '%s\n' | awk '{ s += $1 } END { print s + 0 }')
  im_one=$(find "$work/gif/im" -name '*.png' -printf '%s\n' | awk '{ s += $1 } END { print s + 0 }')
  pv_bytes=$((pv_bytes + pv_one))
  im_bytes=$((im_bytes + im_one))
  # The GIFs of most frames, and any whose frames pass 1.1 x ImageMagick's bytes, by name.
  if [ "$count" -ge 100 ] || [ $((pv_one * 10)) -gt $((im_one * 11)) ]; then
    gif_notes+=("$(basename "$gif"): $count frames, $pv_one bytes, $(awk -v a="$pv_one" -v b="$im_one" 'BEGIN { printf "%.3f", a / b }') x ImageMagick's")
  fi
  frames=$((frames + count))
  gif_count=$((gif_count + 1))
done
printf '%d GIFs, %d frames (of %d GIFs found)\n' "$gif_count" "$frames" "${#gifs[@]}"
printf '| writer | bytes | x ImageMagick |\n|---|---|---|\n'
gif_rows=("convert -coalesce|$im_bytes" "pvimage frames|$pv_bytes")
[ -z "$before_tool" ] || gif_rows+=("pvimage frames before (no palettes)|$before_bytes")
for row in "${gif_rows[@]}"; do
  awk -v n="${row%|*}" -v b="${row##*|}" -v ib="$im_bytes" 'BEGIN { printf "| %s | %d | %.3f |\n", n, b, b / ib }'
done
for note in "${gif_notes[@]}"; do echo "- $note"; done
