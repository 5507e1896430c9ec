# SPDX-License-Identifier: GPL-3.0-or-later
"""The numpy peer's surface images equal the program's, pixel for pixel.

    peer_surface.py DUMP_TOOL PEER_SCRIPT
"""
import os
import subprocess
import sys
import tempfile

dump_tool, peer_path = sys.argv[1], sys.argv[2]
sys.path.insert(0, os.path.dirname(os.path.abspath(peer_path)))
import peer_surface  # noqa: E402
from peer_common import colours_of, read_ppm, same_pictures  # noqa: E402

np = peer_surface.np


# (model, shape, options) with options as both the dump tool and the peer take them.
CASES = [(model, shape, ["--source", "30", "20"]) for model in ("matte", "glossy", "rocky")
         for shape in peer_surface.SHAPES]
CASES += [
    ("glossy", "vase", ["--size", "300", "--k", "1.5", "--source", "-40", "65", "--s", "0.8", "--n", "3.5"]),
    ("rocky", "pyramid", ["--size", "101", "--k", "2", "--source", "10", "-5", "--cast"]),
    ("matte", "hills", ["--size", "200", "--k", "3", "--source", "-70", "20", "--cast"]),
    ("glossy", "hills", ["--size", "128", "--k", "3", "--source", "15", "-72", "--cast"]),
    ("matte", "cone", ["--size", "65", "--source", "25", "40", "--cast"]),
    ("matte", "vase", ["--size", "256", "--k", "2", "--source", "5", "-60", "--cast"]),
]

failures = 0
with tempfile.TemporaryDirectory() as tmp:
    for model, shape, options in CASES:
        out = os.path.join(tmp, "program.ppm")
        subprocess.run([dump_tool, model, shape, out] + options, check=True)
        program = read_ppm(out)
        peer_out = os.path.join(tmp, "peer.ppm")
        peer_surface.main(["peer", "ppm", model, shape, peer_out] + options)
        mine = read_ppm(peer_out)
        label = "%s %s %s" % (model, shape, " ".join(options))
        if not same_pictures(label, program, mine):
            failures += 1
            continue
        colours = colours_of(program)
        cast = int(np.count_nonzero(np.all(program == (40, 40, 90), axis=2)))
        print("ok %s: %d colours, %d pixels in cast shadow" % (label, colours, cast))
        if colours < 3:
            failures += 1
            print("FAIL %s: too few colours to say anything" % label)
sys.exit(1 if failures else 0)
