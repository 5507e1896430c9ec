#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Start-up of the program on the xcb platform under Xvfb: time from process
# start to the first painted frame (read back from the screen by
# velinora_startprobe) and peak resident memory (/usr/bin/time -v), over a
# few runs.
#   scripts/startup.sh [BUILD_DIR] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh
install_missing "${STARTUP_PACKAGES[@]}"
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
/usr/bin/python3 scripts/startup_report.py "$out" "$runs"
