#!/usr/bin/env bash
# Builds the benchmarks in Release in their own folder and runs them all.
# The peer libraries they compare against (TurboJPEG, libspng, stb_image) are
# installed here, for the benchmarks only; the library itself never needs them.
# Usage: scripts/bench.sh [benchmark-option...]   e.g. --benchmark_filter=Bmp
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/deps.sh" libbenchmark-dev libturbojpeg0-dev libspng-dev libstb-dev

dir="$root/build/bench"
"$root/scripts/build.sh" "$dir" -DCMAKE_BUILD_TYPE=Release -DPVIMAGE_BUILD_BENCH=ON \
  -DPVIMAGE_BUILD_TESTS=OFF -DPVIMAGE_BUILD_TOOLS=OFF

# The machine is shared: repeat every benchmark and keep the medians; pin to
# one core when taskset is there so the figures move less between runs.
pin=()
command -v taskset >/dev/null && pin=(taskset -c "${PVIMAGE_BENCH_CPU:-$(($(nproc) - 1))}")
results="$dir/results.json"
"${pin[@]}" "$dir/bench/pvimage_bench" \
  --benchmark_repetitions="${PVIMAGE_BENCH_REPETITIONS:-5}" \
  --benchmark_report_aggregates_only=true \
  --benchmark_counters_tabular=true \
  --benchmark_out="$results" --benchmark_out_format=json "$@"

# Medians side by side, each as a ratio to the best peer of its group, then
# the same ratios held against the goals in bench/README.md.
if command -v python3 >/dev/null; then
  python3 "$root/bench/summary.py" "$results"
  python3 "$root/bench/goals.py" "$results"
fi
