#!/usr/bin/env bash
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
  taskset -c 0,1 bash -c "$(declare -f run_bench); dir=$dir repetitions=$repetitions run_bench $two_cores --benchmark_filter='RenderMap(Threads)?/'"
fi

/usr/bin/python3 - "$out/program.json" "$out/peer.txt" "$two_cores" <<'PY'
import json, sys

def median_runs(path):
    return {b["run_name"].replace("/real_time", ""): b
            for b in json.load(open(path))["benchmarks"] if b.get("aggregate_name") == "median"}

def medians(runs):
    return {name: b["real_time"] * {"ms": 1, "us": 1e-3, "ns": 1e-6}[b["time_unit"]]
            for name, b in runs.items() if "ratio" not in b}

program_runs = median_runs(sys.argv[1])
median = medians(program_runs)
paired = {name: b["ratio"] for name, b in program_runs.items() if "ratio" in b}
peer = dict((name, float(ms)) for name, ms in (line.split() for line in open(sys.argv[2])))
print()
print("%-8s %14s %14s %12s %14s %8s" % ("model", "program ms", "peer best ms", "peer/program", "program/floor", "paired"))
for model in ("matte", "glossy", "rocky"):
    program, floor = median["RenderMap/" + model], median["RenderFloor/" + model]
    print("%-8s %14.3f %14.3f %11.1fx %13.2fx %7.2fx" % (model, program, peer[model], peer[model] / program,
                                                         program / floor, paired["RenderMapOverFloor/" + model]))
print("(paired: RenderMapOverFloor, the map and its floor timed in turn, the median of their ratios)")
print()
for name in sorted(median):
    ms = median[name]
    print("  %-28s median %10.3f %s" % ((name,) + ((ms, "ms") if ms >= 0.1 else (ms * 1000, "us"))))
print("  (RenderMapThreads: the columns spread over every core the process may use)")
if sys.argv[3]:
    two = medians(median_runs(sys.argv[3]))
    print()
    print("two cores: %-8s %12s %12s %9s" % ("model", "1 thread ms", "2 threads ms", "speed-up"))
    for model in ("matte", "glossy", "rocky"):
        one, both = two["RenderMap/" + model], two["RenderMapThreads/" + model]
        print("           %-8s %12.3f %12.3f %8.2fx" % (model, one, both, one / both))
PY
echo
scripts/startup.sh "$dir"
