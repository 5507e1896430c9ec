#!/usr/bin/env bash
# Start-up of the program on the xcb platform under Xvfb: time from process
# start to the first painted frame (read back from the screen by
# velinora_startprobe) and peak resident memory (/usr/bin/time -v), over a
# few runs.
#   scripts/startup.sh [BUILD_DIR] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-bench}
runs=${2:-7}
for tool in "$dir/velinora" "$dir/bench/velinora_startprobe"; do
  [ -x "$tool" ] || { echo "$tool is missing: build it first (scripts/bench.sh does)" >&2; exit 1; }
done
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  dir=$0; runs=$1; out=$2
  for i in $(seq 1 "$runs"); do
    QT_QPA_PLATFORM=xcb "$dir/bench/velinora_startprobe" "Велинора" \
      /usr/bin/time -v -o "$out/time.$i" "$dir/velinora" >"$out/probe.$i" 2>/dev/null
  done
' "$dir" "$runs" "$out"
/usr/bin/python3 - "$out" "$runs" <<'PY'
import re, statistics, sys
out, runs = sys.argv[1], int(sys.argv[2])
frames, rss = [], []
for i in range(1, runs + 1):
    probe = open("%s/probe.%d" % (out, i)).read()
    frames.append(float(re.search(r"first frame: ([0-9.]+) ms", probe).group(1)))
    report = open("%s/time.%d" % (out, i)).read()
    rss.append(int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", report).group(1)))
print("start-up on xcb under Xvfb, %d runs" % runs)
print("  first painted frame: median %.1f ms (runs: %s)" % (statistics.median(frames), ", ".join("%.0f" % f for f in frames)))
print("  peak resident memory: max %.1f MiB (runs: %s)" % (max(rss) / 1024, ", ".join("%.1f" % (r / 1024) for r in rss)))
PY
