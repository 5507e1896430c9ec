#!/usr/bin/env bash
# Installs what is missing, builds a Release build with the benchmarks in
# build-bench/, runs the program's benchmarks and the numpy peer in the same
# run, prints per model the program's median, the peer's best, their ratio and
# the program's ratio to its arithmetic floor, then measures the start-up.
#   scripts/bench.sh [REPETITIONS]
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
install_missing "${BUILD_PACKAGES[@]}" libbenchmark-dev python3-numpy libx11-dev xvfb xauth time
repetitions=${1:-15}
dir=build-bench
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELINORA_BUILD_BENCH=ON -DVELINORA_BUILD_TESTS=OFF >/dev/null
cmake --build "$dir" --target velinora velinora_bench velinora_startprobe

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
echo "Program benchmarks ($repetitions repetitions each)..."
QT_QPA_PLATFORM=offscreen "$dir/bench/velinora_bench" --benchmark_repetitions="$repetitions" \
  --benchmark_report_aggregates_only=true --benchmark_out="$out/program.json" --benchmark_out_format=json >/dev/null
echo "numpy peer..."
OPENBLAS_NUM_THREADS=1 /usr/bin/python3 bench/peer.py time 30 >"$out/peer.txt"

/usr/bin/python3 - "$out/program.json" "$out/peer.txt" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
median = {b["run_name"]: b["real_time"] * {"ms": 1, "us": 1e-3, "ns": 1e-6}[b["time_unit"]]
          for b in runs if b.get("aggregate_name") == "median"}
peer = dict((name, float(ms)) for name, ms in (line.split() for line in open(sys.argv[2])))
print()
print("%-8s %14s %14s %12s %14s" % ("model", "program ms", "peer best ms", "peer/program", "program/floor"))
for model in ("matte", "glossy", "rocky"):
    program, floor = median["RenderMap/" + model], median["RenderFloor/" + model]
    print("%-8s %14.3f %14.3f %11.1fx %13.2fx" % (model, program, peer[model], peer[model] / program, program / floor))
print()
for name in sorted(median):
    ms = median[name]
    print("  %-28s median %10.3f %s" % ((name,) + ((ms, "ms") if ms >= 0.1 else (ms * 1000, "us"))))
PY
echo
scripts/startup.sh "$dir"
