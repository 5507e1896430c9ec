# SPDX-License-Identifier: GPL-3.0-or-later
"""The numpy peer's map equals the program's, pixel for pixel.

    peer_map.py DUMP_TOOL PEER_SCRIPT
"""
import math
import os
import subprocess
import sys
import tempfile

dump_tool, peer_path = sys.argv[1], sys.argv[2]
sys.path.insert(0, os.path.dirname(os.path.abspath(peer_path)))
import peer  # noqa: E402
from peer_common import colours_of, read_ppm, same_pictures  # noqa: E402

np = peer.np

# (model, options) with options as both the dump tool and the peer take them.
CASES = [
    # The state the benchmarks measure.
    ("matte", ["--source", "30", "20"]), ("glossy", ["--source", "30", "20"]), ("rocky", ["--source", "30", "20"]),
    # The start-up state: the source in the viewer's direction.
    ("matte", []), ("glossy", []), ("rocky", []),
    ("glossy", ["--source", "-40", "65", "--s", "0.8", "--n", "3.5", "--degree", "1.2"]),
    ("rocky", ["--source", "-40", "65", "--degree", "0.4"]),
    # s above 1: negative brightness, components below 0.
    ("glossy", ["--source", "10", "5", "--s", "1.5", "--n", "40"]),
]


def libm_agreement():
    """Where numpy's arctan, cos and power differ from libm's on a sample."""
    x = np.linspace(-7, 7, 20001)
    b = np.linspace(0, 1, 20001)
    return {
        "arctan": int(np.count_nonzero(np.arctan(x) != np.array([math.atan(v) for v in x]))),
        "cos": int(np.count_nonzero(np.cos(x) != np.array([math.cos(v) for v in x]))),
        "power": int(np.count_nonzero(np.power(b, 3.5) != np.array([math.pow(v, 3.5) for v in b]))),
    }


failures = 0
with tempfile.TemporaryDirectory() as tmp:
    for model, options in CASES:
        out = os.path.join(tmp, "map.ppm")
        subprocess.run([dump_tool, model, out] + options, check=True)
        program = read_ppm(out)
        peer_out = os.path.join(tmp, "peer.ppm")
        peer.main(["peer", "ppm", model, peer_out] + options)
        mine = read_ppm(peer_out)
        label = "%s %s" % (model, " ".join(options) or "(defaults)")
        if not same_pictures(label, program, mine):
            failures += 1
        else:
            # A map of one colour would make the comparison say nothing.
            colours = colours_of(program)
            print("ok %s: %d colours" % (label, colours))
            if colours == 1:
                failures += 1
                print("FAIL %s: the map is of one colour" % label)

if failures:
    print("numpy against libm on a sample (values that differ):", libm_agreement())
sys.exit(1 if failures else 0)
