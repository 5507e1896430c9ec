#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds a Release build with the benchmarks in
# build-bench/, runs the program's benchmarks and the numpy peer in the same
# run, prints per model the program's median, the peer's best, their ratio and
# the program's ratio to its arithmetic floor (from the two medians, and from
# the two timed in turn), then measures the start-up.
#   scripts/bench.sh [REPETITIONS]
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh
install_missing "${BUILD_PACKAGES[@]}" "${BENCH_PACKAGES[@]}"
repetitions=${1:-15}
dir=build-bench
configure_and_build --quiet "$dir" -DCMAKE_BUILD_TYPE=Release -DVELINORA_BUILD_BENCH=ON -DVELINORA_BUILD_TESTS=OFF \
  -- velinora velinora_bench velinora_startprobe

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
run_bench() { # OUT [velinora_bench options]
  local json=$1; shift
  QT_QPA_PLATFORM=offscreen "$dir/bench/velinora_bench" --benchmark_repetitions="$repetitions" \
    --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
    --benchmark_out="$json" --benchmark_out_format=json "$@" >/dev/null 2>&1
}
echo "$(nproc) cores: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2-)"
echo "Program benchmarks ($repetitions repetitions each)..."
run_bench "$out/program.json"
echo "numpy peer..."
OPENBLAS_NUM_THREADS=1 /usr/bin/python3 bench/peer.py time 30 >"$out/peer.txt"
two_cores=""
if [ "$(nproc)" -ge 2 ]; then
  echo "The map on two cores (taskset -c 0,1)..."
  two_cores="$out/two.json"
  taskset -c 0,1 bash -c "$(declare -f run_bench); dir=$dir repetitions=$repetitions run_bench $two_cores --benchmark_filter='RenderMap(Threads)?/|DragFrame/'"
fi

/usr/bin/python3 scripts/bench_report.py "$out/program.json" "$out/peer.txt" "$two_cores"
echo
scripts/startup.sh "$dir"
