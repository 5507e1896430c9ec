#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The benchmark report: per model the program's median, the peer's best, their
ratio and the program's ratio to its floor, then every median, then the map
on two cores when that run was made, one step of a drag beside BUSY busy
processes and the wall and processor times of the render command's runs
(lines "WALL USER SYSTEM" in seconds).
  bench_report.py PROGRAM_JSON PEER_TXT [TWO_CORES_JSON [LOADED_JSON BUSY RENDER_TIMES]]
Or the integration of heights: the transform methods beside the numpy and
scipy peers, and every median.
  bench_report.py --heights INTEGRATE_JSON PEER_TXT
"""
import math, os, sys

from bench_common import median_runs, medians, peer_times


def heights_report(program_json, peer_txt):
    """The transform methods beside their peers at each side, on one thread and
    on all: the program's median, each peer's best and the program's time over
    the peer's (below 1: the program is faster), and how the program's time
    grows per doubling of the side (4 for work in proportion to the pixels).
    Then every median, the masked solver's among them."""
    heights = medians(median_runs(program_json))
    peer = peer_times(peer_txt)
    sides = (256, 1024, 2048)
    peers = (("numpy", ""), ("scipy", " scipy"), ("scipy transforms", " scipy-transforms"))
    print()
    print("Slopes into heights: the program's median, the peers' best, ms; program / peer; growth per doubling")
    print("%-22s %10s" % ("", "program") + "".join(" %18s %8s" % (title, "÷") for title, _ in peers) + " %9s" % "growth")
    for method in ("fft", "dct"):
        for threads in ("", "/threads"):
            before = None
            for side in sides:
                name = "Integrate/%s/%d%s" % (method, side, threads)
                if name not in heights:
                    continue
                ms = heights[name]
                line = "%-22s %10.3f" % (name[len("Integrate/"):], ms)
                for _, suffix in peers:
                    # numpy's transforms have one thread only.
                    theirs = peer.get("Integrate/%s/%d%s" % (method, side, threads if suffix else "") + suffix)
                    if suffix == "" and threads:
                        theirs = None
                    line += " %18.3f %7.2fx" % (theirs, ms / theirs) if theirs else " %18s %8s" % ("-", "-")
                if before:
                    line += " %8.2fx" % ((ms / before[1]) ** (1 / math.log2(side / before[0])))
                print(line)
                before = (side, ms)
    print("(÷: the program's time over the peer's, below 1 where the program is faster; scipy with workers=-1"
          " where threaded; scipy transforms: its transforms alone, without the pointwise work)")
    print()
    for name in sorted(heights):
        print("  %-36s median %10.3f ms" % (name, heights[name]))


if sys.argv[1] == "--heights":
    heights_report(sys.argv[2], sys.argv[3])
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
