#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The stages at 256, 1024 and 2048 pixels a side beside the numba peer: per
stage and side the program's median and the peer's best on one thread and
on all threads, program / peer for each, the program's ns per pixel, its
ratio to the arithmetic floor (the maps) and the growth of its time per
doubling of the side (squared for a cost per pixel that stays flat: 4x);
then the map and the surface image at the largest side on all threads
against numba on all of its threads.
  bench_sizes_report.py PROGRAM_JSON NUMBA_TXT|-
NUMBA_TXT holds "Size/STAGE/[MODEL/]N THREADS MS" lines; "-" for none.
"""
import math
import sys

from bench_common import median_runs, medians

runs = median_runs(sys.argv[1])
program = medians(runs)
peer = {}
if len(sys.argv) > 2 and sys.argv[2] != "-":
    for line in open(sys.argv[2]):
        fields = line.split()
        if len(fields) == 3:
            peer[(fields[0], int(fields[1]))] = float(fields[2])
all_threads = max([t for _, t in peer] or [0])


def side_of(name):
    return int(name.rsplit("/", 1)[1])


def threaded(name):
    stage, rest = name.split("/", 2)[1], name.split("/", 2)[2]
    return "Size/%sThreads/%s" % (stage, rest)


def ratio(a, b):
    return "%9.2f" % (a / b) if a and b else "%9s" % "-"


def ms(v):
    return "%10.3f" % v if v else "%10s" % "-"


print()
print("The stages by side, program / numba (below 1: the program is faster); one thread, then all")
print("%-26s %10s %10s %9s %10s %10s %9s %9s %9s %9s" % (
    "stage", "prog 1t", "numba 1t", "ratio", "prog all", "numba all", "ratio", "ns/pixel", "/floor", "growth"))
names = sorted((n for n in program if n.startswith("Size/") and "Threads/" not in n and "/floor/" not in n),
               key=lambda n: (n.rsplit("/", 1)[0], side_of(n)))
previous = {}
for name in names:
    side = side_of(name)
    one, many = program[name], program.get(threaded(name))
    stem = name.rsplit("/", 1)[0]
    floor = program.get(name.replace("/map/", "/floor/")) if "/map/" in name else None
    growth = ""
    if stem in previous:
        last_side, last = previous[stem]
        growth = "%8.2fx" % ((one / last) ** (1 / math.log2(side / last_side)))
    previous[stem] = (side, one)
    print("%-26s %s %s %s %s %s %s %9.2f %s %9s" % (
        name[5:], ms(one), ms(peer.get((name, 1))), ratio(one, peer.get((name, 1))), ms(many),
        ms(peer.get((name, all_threads))), ratio(many, peer.get((name, all_threads))), one * 1e6 / (side * side),
        ratio(one, floor) if floor else "%9s" % "", growth))
print("(growth: the program's one-thread time per doubling of the side; the floor: floorkernel.h on one thread;"
      " all: %s threads for numba, as many as pay for the program)" % (all_threads or "-"))

# The map and the surface image on all threads at the largest side, each against numba on all of its threads.
largest = max((side_of(n) for n in names), default=0)
rows = [n for n in names if side_of(n) == largest and n.split("/")[1] in ("map", "surface")]
if rows:
    print()
    print("All threads at %d, program / threaded numba (below 1: the program is faster):" % largest)
    print("  %-22s %10s %10s %9s" % ("stage", "prog ms", "numba ms", "ratio"))
    for name in rows:
        many, theirs = program.get(threaded(name)), peer.get((name, all_threads))
        print("  %-22s %s %s %s" % (name[5:], ms(many), ms(theirs), ratio(many, theirs)))

# The one-thread target at 1024: the map and the surface image at least twice as fast as numba.
target = [n for n in names if side_of(n) == 1024 and n.split("/")[1] in ("map", "surface") and peer.get((n, 1))]
if target:
    print()
    print("One thread at 1024, program / numba (the target: at most 0.50, twice as fast):")
    for name in target:
        share = program[name] / peer[(name, 1)]
        print("  %-22s %9.2f  %s" % (name[5:], share, "met" if share <= 0.5 else "NOT MET"))
