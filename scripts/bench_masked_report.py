# SPDX-License-Identifier: GPL-3.0-or-later
"""The masked integration at each side: the program's medians on one thread
and on as many as pay, the better of the two, its growth from the side before,
and hypre's BoomerAMG peer beside it (its best, its conjugate-gradient
iterations, and the program's better time over the peer's).
  bench_masked_report.py INTEGRATE_JSON PEER_TXT [PEAK_KB]"""
import sys

from bench_common import median_ms

program = median_ms(sys.argv[1])
peer = {}
for line in open(sys.argv[2]):
    fields = line.split()
    if len(fields) == 5:
        peer[fields[0]] = (float(fields[1]), int(fields[4]))

print()
print("%-16s %12s %11s %9s %7s %9s %6s %13s" % ("masked", "1 thread ms", "threads ms", "best ms", "growth", "peer ms",
                                               "peer it", "program/peer"))
for shape in ("vase", "hills"):
    before = None
    for side in (256, 512, 1024, 2048):
        name = "mask/%s%d" % (shape, side)
        one, many = program.get("Integrate/" + name), program.get("Integrate/" + name + "/threads")
        if one is None or many is None:
            continue
        best = min(one, many)
        growth = "%6.2fx" % (best / before) if before else "%7s" % "-"
        before = best
        if name in peer:
            ms, iterations = peer[name]
            print("%-16s %12.3f %11.3f %9.3f %s %9.3f %7d %12.2fx" % (name, one, many, best, growth, ms, iterations,
                                                                     best / ms))
        else:
            print("%-16s %12.3f %11.3f %9.3f %s" % (name, one, many, best, growth))
print("(growth: the better time over the side before's; the peer on one process, checked equal to the program first)")
if len(sys.argv) > 3 and sys.argv[3]:
    print("peak resident memory of the masked integration of the hills at 2048: %.0f MB" % (float(sys.argv[3]) / 1024))
