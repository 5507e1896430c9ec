#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds a Release build with the benchmarks in
# build-bench/, runs the program's benchmarks and the numpy peer in the same
# run, prints per model the program's median, the peer's best, their ratio and
# the program's ratio to its arithmetic floor (from the two medians, and from
# the two timed in turn), one step of a drag on a quiet machine and again
# beside one busy process per core, the processor time of one render from the
# command line against the time it runs, the integration of slopes into
# heights beside the numpy and scipy peers (the program's time over theirs, and
# its growth per doubling of the side) and the masked one beside hypre's
# algebraic multigrid, photometric stereo on photographs beside its numpy peer,
# the surface view's frames under Xvfb with Mesa's software renderer, the
# stages at 256 to 2048 pixels a side beside the numba peer
# (checked equal to the program first), shape from one image against its
# targets, and then the start-up.
#   scripts/bench.sh [REPETITIONS]
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh
install_missing "${BUILD_PACKAGES[@]}" "${BENCH_PACKAGES[@]}"
repetitions=${1:-15}
dir=build-bench
configure_and_build --quiet "$dir" -DCMAKE_BUILD_TYPE=Release -DVELINORA_BUILD_BENCH=ON -DVELINORA_BUILD_TESTS=OFF \
  -- velinora velinora_bench velinora_bench_integrate velinora_bench_photos velinora_startprobe velinora_bench_surfaceview \
     velinora_peerdump velinora_bench_sfs velinora_peer_amg

out=$(mktemp -d)
busy=()
stop_busy() {
  [ ${#busy[@]} -gt 0 ] || return 0
  kill "${busy[@]}" 2>/dev/null || true
  wait "${busy[@]}" 2>/dev/null || true
  busy=()
}
trap 'stop_busy; rm -rf "$out"' EXIT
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
OPENBLAS_NUM_THREADS=1 /usr/bin/python3 bench/peer_surface.py time 10 >"$out/peer_surface.txt"
OPENBLAS_NUM_THREADS=1 /usr/bin/python3 bench/peer_stereo.py time 30 >"$out/peer_stereo.txt"
two_cores=""
if [ "$(nproc)" -ge 2 ]; then
  echo "The map on two cores (taskset -c 0,1)..."
  two_cores="$out/two.json"
  taskset -c 0,1 bash -c "$(declare -f run_bench); dir=$dir repetitions=$repetitions run_bench $two_cores --benchmark_filter='RenderMap(Threads)?/|DragFrame/'"
fi

# The load a desktop meets: one process per core that never sleeps, each
# ended by its own timeout should this script be killed before its trap runs.
cores=$(nproc)
echo "DragFrame/glossy and SolidsFrame/* beside $cores busy processes..."
for _ in $(seq "$cores"); do
  timeout 300 sh -c 'while :; do :; done' &
  busy+=($!)
done
run_bench "$out/loaded.json" --benchmark_filter='^(DragFrame|SolidsFrame)/'
stop_busy

# One map from the command line, five times: bash's time gives the wall time
# and the processor time of all the program's threads, in milliseconds.
render_times=$(
  TIMEFORMAT='%3R %3U %3S'
  for _ in 1 2 3 4 5; do
    { time "$dir/velinora" render --model glossy -o "$out/render.png" >/dev/null 2>&1; } 2>&1
  done
)

/usr/bin/python3 scripts/bench_report.py "$out/program.json" "$out/peer.txt" "$two_cores" "$out/loaded.json" \
  "$cores" "$render_times"

# Slopes into heights on one thread and on all; the numpy peer of Frankot–Chellappa
# and the scipy peers of both transform methods, on one thread and on every core,
# on the program's own slopes, the scipy peers checked against the program first.
"$dir/bench/velinora_bench_integrate" --benchmark_repetitions="$repetitions" --benchmark_report_aggregates_only=true \
  --benchmark_out="$out/integrate.json" --benchmark_out_format=json >/dev/null 2>&1
mkdir -p "$out/heights"
"$dir/bench/velinora_bench_integrate" --dump "$out/heights"
numpy_only=
if ! /usr/bin/python3 bench/peer_integrate.py check-scipy "$out/heights" >/dev/null; then
  echo "scipy peer: not equal to the program, not timed"
  numpy_only=1
fi
OPENBLAS_NUM_THREADS=1 PEER_NUMPY_ONLY=$numpy_only /usr/bin/python3 bench/peer_integrate.py time 10 "$out/heights" \
  >"$out/peer_integrate.txt"
rm -rf "$out/heights"
/usr/bin/python3 scripts/bench_report.py --heights "$out/integrate.json" "$out/peer_integrate.txt"
# The masked solver beside hypre's algebraic multigrid, which first checks its
# heights against the program's; and the peak memory of one masked
# integration at 2048 (the benchmark's slopes included).
echo
echo "hypre's BoomerAMG peer of the masked integration: checking and timing..."
amg_times=/dev/null
if "$dir/bench/velinora_peer_amg" 3 >"$out/peer_amg.txt"; then
  amg_times="$out/peer_amg.txt"
else
  echo "BoomerAMG peer: not equal to the program, not shown"
fi
peak_kb=$(/usr/bin/time -f %M "$dir/bench/velinora_bench_integrate" --benchmark_filter='^Integrate/mask/hills2048/threads' \
  --benchmark_min_time=0.01 2>&1 >/dev/null | tail -1)
/usr/bin/python3 scripts/bench_masked_report.py "$out/integrate.json" "$amg_times" "$peak_kb"

# The surface view on a real OpenGL context: xcb under Xvfb, Mesa's llvmpipe.
echo
echo "The surface view's frames (the hills turned 3° a frame, 640 × 480, Mesa under Xvfb):"
xvfb-run -a -s "-screen 0 1280x1024x24" env QT_QPA_PLATFORM=xcb LIBGL_ALWAYS_SOFTWARE=1 \
  "$dir/bench/velinora_bench_surfaceview" --benchmark_repetitions="$repetitions" --benchmark_report_aggregates_only=true \
  --benchmark_counters_tabular=true 2>/dev/null | grep -E '^(Benchmark|SurfaceView[^ ]*_median)'
echo
# Shape from one image on one thread, against its targets: fast marching 10 ms
# at 256 and 200 ms at 1024, an iteration of Lax-Friedrichs 3 ms, of Horn 5 ms.
echo "Shape from one image, one thread (median of $repetitions):"
OMP_NUM_THREADS=1 "$dir/bench/velinora_bench_sfs" --benchmark_repetitions="$repetitions" \
  --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null |
  awk -F, '/_median"/ {
    name = $1; gsub(/"|_median|\/real_time/, "", name)
    target["Sfs/fmm/vase256"] = 10; target["Sfs/fmm/vase1024"] = 200
    target["Sfs/lf/hills256"] = 3; target["Sfs/horn/hills256"] = 5; target["Sfs/horn/vase256"] = 5
    if (name ~ /fmm/) { value = $3; what = "a run" } else { value = $3 / 20; what = "an iteration" }
    printf "  %-20s %8.3f ms %s (target %g ms)\n", name, value, what, target[name]
  }'
echo
/usr/bin/python3 scripts/bench_surface_report.py "$out/program.json" "$out/peer_surface.txt"
/usr/bin/python3 scripts/bench_stereo_report.py "$out/program.json" "$out/peer_stereo.txt"

# Twelve photographs in colour on one thread and spread; the peer on the same
# photographs, whose values it first checks against the program's.
"$dir/bench/velinora_bench_photos" --benchmark_repetitions="$repetitions" --benchmark_report_aggregates_only=true \
  --benchmark_out="$out/photos.json" --benchmark_out_format=json >/dev/null 2>&1
mkdir -p "$out/photos"
"$dir/bench/velinora_bench_photos" --dump "$out/photos"
OPENBLAS_NUM_THREADS=1 /usr/bin/python3 bench/peer_photos.py check "$out/photos" >/dev/null
OPENBLAS_NUM_THREADS=1 /usr/bin/python3 bench/peer_photos.py time "$out/photos" 10 >"$out/peer_photos.txt"
/usr/bin/python3 scripts/bench_photos_report.py "$out/photos.json" "$out/peer_photos.txt"
# The numba peer, checked against the program's pictures before it is timed;
# its idle threads sleep.
echo
echo "numba peer: checking it against the program at 256 and 1024..."
mkdir -p "$out/dump"
"$dir/bench/velinora_peerdump" "$out/dump" 256 1024
numba_times=-
if OMP_WAIT_POLICY=passive /usr/bin/python3 bench/peer_numba.py check "$out/dump" 256 1024; then
  echo "numba peer: timing..."
  OMP_WAIT_POLICY=passive /usr/bin/python3 bench/peer_numba.py time 5 256 1024 2048 >"$out/numba.txt"
  numba_times="$out/numba.txt"
else
  echo "numba peer: not equal to the program, not timed"
fi
/usr/bin/python3 scripts/bench_sizes_report.py "$out/program.json" "$numba_times"
echo
scripts/startup.sh "$dir"
