#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Start-up report from the probe and /usr/bin/time outputs of each run.
  startup_report.py DIR RUNS
"""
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
