#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each of them for a given
# time, all targets at once. The corpus they grow, their logs and anything
# they find stay under build/ (or $PVIMAGE_FUZZ_OUT), outside the sources.
#
# Usage: scripts/fuzz.sh [SECONDS-PER-TARGET [WORKERS-PER-TARGET [TARGET...]]]
#        scripts/fuzz.sh --prepare    build and write the seed folders only
# Defaults: 600 seconds, 1 worker, every target. Seeds: the shared corpus
# (../shared/corpus or $PVIMAGE_CORPUS, when present) and images made in code.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${PVIMAGE_FUZZ_BUILD:-$root/build/fuzz}
out=${PVIMAGE_FUZZ_OUT:-$root/build/fuzz-run}

prepare_only=0
if [ "${1:-}" = "--prepare" ]; then
  prepare_only=1
  shift
fi
seconds=${1:-600}
workers=${2:-1}
shift $(( $# > 2 ? 2 : $# ))

"$root/scripts/deps.sh" clang libclang-rt-14-dev
CC=clang CXX=clang++ "$root/scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPVIMAGE_LIBFUZZER=ON -DPVIMAGE_BUILD_TESTS=OFF -DPVIMAGE_BUILD_TOOLS=OFF -DPVIMAGE_BUILD_PYTHON=OFF

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for binary in "$build"/fuzz/pvfuzz_*_replay; do
    name=$(basename "$binary")
    name=${name#pvfuzz_}
    targets+=("${name%_replay}")
  done
fi

# Seeds: made in code, plus the real files that suit each target.
seeds="$out/seeds"
rm -rf "$seeds"
"$build/fuzz/pvfuzz_seeds" "$seeds" >/dev/null
corpus_dir=${PVIMAGE_CORPUS:-$root/../shared/corpus}
if [ -d "$corpus_dir" ]; then
  find "$corpus_dir" -type f \( -iname '*.bmp' -o -iname '*.gif' -o -iname '*.png' -o -iname '*.jpg' \
    -o -iname '*.jpeg' -o -iname '*.mpo' \) -size -1024k -print0 |
    while IFS= read -r -d '' file; do
      # Names from the path, since several folders hold files of the same name.
      name=$(echo "${file#"$corpus_dir"/}" | tr '/' '_')
      cp "$file" "$seeds/decode/$name"
      case "$file" in
        *.gif|*.GIF) cp "$file" "$seeds/anim/$name" ;;
        # The conversion's settings in front (convert_fuzzer.cpp): to JPEG,
        # everything kept, turned upright, fitted in 64 x 64.
        *) { printf '\x75\x59\x06\x02\x40\x40'; cat "$file"; } > "$seeds/convert/$name" ;;
      esac
    done
fi
cat "$root"/fuzz/dict/*.dict > "$out/all.dict"
cat "$root"/fuzz/dict/{convert,jpeg,png,bmp}.dict > "$out/convert.dict"
[ $prepare_only -eq 1 ] && exit 0

dict_for() {
  case "$1" in
    decode) echo "$out/all.dict" ;;
    anim) echo "$root/fuzz/dict/gif.dict" ;;
    encode) echo "$root/fuzz/dict/qbx.dict" ;;
    convert) echo "$out/convert.dict" ;;
  esac
}

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
pids=()
for target in "${targets[@]}"; do
  mkdir -p "$out/corpus/$target" "$out/findings/$target" "$out/logs/$target"
  options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=262144
           -dict="$(dict_for "$target")" -artifact_prefix="$out/findings/$target/" -print_final_stats=1)
  [ -d "$seeds/$target" ] || mkdir -p "$seeds/$target"
  (
    cd "$out/logs/$target"
    if [ "$workers" -gt 1 ]; then
      # Fork mode: the workers share one corpus, and a finding is written
      # out without stopping the run, so a long run goes on to its end.
      "$build/fuzz/pvfuzz_$target" "${options[@]}" -fork="$workers" -ignore_crashes=1 -ignore_ooms=1 \
        -ignore_timeouts=1 "$out/corpus/$target" "$seeds/$target" >"$out/logs/$target/fuzz-0.log" 2>&1
    else
      "$build/fuzz/pvfuzz_$target" "${options[@]}" "$out/corpus/$target" "$seeds/$target" \
        >"$out/logs/$target/fuzz-0.log" 2>&1
    fi
  ) &
  pids+=($!)
  echo "fuzzing $target for ${seconds}s with $workers worker(s); logs in $out/logs/$target"
done

status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
for target in "${targets[@]}"; do
  findings=$(find "$out/findings/$target" -type f | wc -l)
  echo "$target: $(find "$out/corpus/$target" -type f | wc -l) corpus files, $findings finding(s)"
  grep -h "stat::number_of_executed_units\|cov:" "$out"/logs/"$target"/fuzz-*.log 2>/dev/null | tail -n 2 || true
  [ "$findings" -eq 0 ] || status=1
done
exit $status
