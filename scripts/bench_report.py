#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The benchmark report: per model the program's median, the peer's best, their
ratio and the program's ratio to its floor, then every median, then the map
on two cores when that run was made, one step of a drag beside BUSY busy
processes and the wall and processor times of the render command's runs
(lines "WALL USER SYSTEM" in seconds).
  bench_report.py PROGRAM_JSON PEER_TXT [TWO_CORES_JSON [LOADED_JSON BUSY RENDER_TIMES]]
Or the integration of heights: every median, and the numpy peer's best beside
Frankot-Chellappa's.
  bench_report.py --heights INTEGRATE_JSON PEER_TXT
"""
import os, sys

from bench_common import median_runs, medians, peer_times


if sys.argv[1] == "--heights":
    heights = medians(median_runs(sys.argv[2]))
    peer = peer_times(sys.argv[3])
    print()
    print("%-24s %12s %13s %13s" % ("heights", "program ms", "peer best ms", "peer/program"))
    for name in sorted(heights):
        if name in peer:
            print("%-24s %12.3f %13.3f %12.1fx" % (name, heights[name], peer[name], peer[name] / heights[name]))
        else:
            print("%-24s %12.3f" % (name, heights[name]))
    sys.exit(0)

program_runs = median_runs(sys.argv[1])
median = medians(program_runs)
paired = {name: b["ratio"] for name, b in program_runs.items() if "ratio" in b}
peer = peer_times(sys.argv[2])
print()
print("%-8s %12s %13s %13s %14s %8s" % ("model", "program ms", "peer best ms", "peer/program", "program/floor",
                                       "paired"))
for model in ("matte", "glossy", "rocky"):
    program, floor = median["RenderMap/" + model], median["RenderFloor/" + model]
    print("%-8s %12.3f %13.3f %12.1fx %13.2fx %7.2fx" % (
        model, program, peer[model], peer[model] / program, program / floor, paired["RenderMapOverFloor/" + model]))
print("(paired: RenderMapOverFloor, the map and its floor timed in turn, the median of their ratios)")

if "RenderSphere/matte" in median:
    print()
    print("%-8s %14s %14s %18s %18s" % ("model", "map ms", "sphere ms", "map threads ms", "sphere threads ms"))
    for model in ("matte", "glossy", "rocky"):
        print("%-8s %14.3f %14.3f %18.3f %18.3f" % (model, median["RenderMap/" + model], median["RenderSphere/" + model],
                                                   median["RenderMapThreads/" + model],
                                                   median["RenderSphereThreads/" + model]))
print()
for name in sorted(median):
    ms = median[name]
    print("  %-28s median %10.3f %s" % ((name,) + ((ms, "ms") if ms >= 0.1 else (ms * 1000, "us"))))
print("  (RenderMapThreads: the map spread over as many threads as pay for its size)")

def threads_table(title, runs, cores):
    found = medians(runs)
    print()
    print("%s (%d cores): %-8s %12s %8s %12s %9s %11s" % (title, cores, "model", "1 thread ms", "threads", "threads ms",
                                                         "speed-up", "efficiency"))
    for model in ("matte", "glossy", "rocky"):
        one, many = found["RenderMap/" + model], found["RenderMapThreads/" + model]
        threads = runs["RenderMapThreads/" + model].get("threads", cores)
        print("%s%-8s %12.3f %8d %12.3f %8.2fx %10.0f%%" % (" " * (len(title) + 12), model, one, threads, many,
                                                          one / many, 100 * one / many / threads))

def drag_line(title, runs):
    for name, b in sorted(runs.items()):
        if name.startswith(("DragFrame/", "SolidsFrame/")):
            print("  %-28s %s: step median %.3f ms, 99th percentile %.3f ms" % (name, title, b["median_ms"], b["p99_ms"]))
            if "frame_median_ms" in b:
                print("  %-28s %s: frame median %.3f ms, 99th percentile %.3f ms"
                      % ("", title, b["frame_median_ms"], b["frame_p99_ms"]))

threads_table("all cores", program_runs, len(os.sched_getaffinity(0)))
print()
drag_line("all cores", program_runs)
if len(sys.argv) > 4:
    drag_line("beside %s busy processes" % sys.argv[5], median_runs(sys.argv[4]))
if len(sys.argv) > 3 and sys.argv[3]:
    two_runs = median_runs(sys.argv[3])
    drag_line("two cores", two_runs)
    threads_table("two cores", two_runs, 2)

if len(sys.argv) > 6:
    runs = sorted((float(wall), float(user) + float(system))
                  for wall, user, system in (line.split() for line in sys.argv[6].splitlines() if line.strip()))
    wall, cpu = runs[len(runs) // 2]
    print()
    print("render --model glossy (the median of %d runs by wall time): wall %.3f s, processor %.3f s (%.1fx wall)"
          % (len(runs), wall, cpu, cpu / wall))
