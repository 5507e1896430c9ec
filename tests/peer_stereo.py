# SPDX-License-Identifier: GPL-3.0-or-later
"""The numpy peer's matte recovery equals the program's: the normals and the
albedo within 1e-9, the same statuses, and the error's figures alike.

    peer_stereo.py DUMP_TOOL PEER_SCRIPT
"""
import os
import subprocess
import sys
import tempfile

dump_tool, peer_path = sys.argv[1], sys.argv[2]
sys.path.insert(0, os.path.dirname(os.path.abspath(peer_path)))
import peer_stereo  # noqa: E402

np = peer_stereo.np

CASES = [
    ("sphere", "256", []), ("vase", "256", []), ("hills", "256", []),
    ("vase", "256", ["--quantize"]), ("hills", "128", ["--noise", "0.01", "--seed", "5"]),
    # Noise that leaves some brightnesses clipped at 1 and some pixels facing away.
    ("sphere", "96", ["--noise", "0.3", "--seed", "2"]),
]


def read(folder, name, dtype, shape=None):
    values = np.fromfile(os.path.join(folder, name), dtype=dtype)
    return values.reshape(shape) if shape else values


failures = 0
for shape, side, options in CASES:
    label = " ".join([shape, side] + options)
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run([dump_tool, shape, side, folder] + options, check=True)
        inside = read(folder, "inside", np.uint8)
        n = inside.size
        phi = read(folder, "phi", np.float64, (3, n))
        dark = read(folder, "dark", np.float64)[0]
        p_true, q_true = read(folder, "p_true", np.float32), read(folder, "q_true", np.float32)
        sources = read(folder, "sources", np.float32, (3, 2))
        normal, albedo, error, status, summary = peer_stereo.recover(phi, dark, inside, p_true, q_true,
                                                                     [tuple(s) for s in sources])
        program_status = read(folder, "status", np.uint8)
        # Brightnesses clipped at 1 are left to the search, which the peer does not have.
        clipped = (phi >= 1).any(axis=0) & inside.astype(bool) & (phi > dark).all(axis=0)
        closed = ~clipped
        problems = []
        if not np.array_equal(program_status[closed], status[closed]):
            problems.append("%d statuses differ" % np.count_nonzero(program_status[closed] != status[closed]))
        d_normal = np.abs(read(folder, "normal", np.float64, (n, 3))[closed] - normal[closed]).max()
        d_albedo = np.abs(read(folder, "albedo", np.float64)[closed] - albedo[closed]).max()
        d_error = np.abs(read(folder, "error", np.float64)[closed] - error[closed]).max()
        if d_normal > 1e-9 or d_albedo > 1e-9 or d_error > 1e-9:
            problems.append("normals by %g, albedo by %g, errors by %g" % (d_normal, d_albedo, d_error))
        recovered = np.count_nonzero(status[closed] == 1)
        if recovered == 0:
            problems.append("nothing recovered")
        if not clipped.any():
            program_summary = read(folder, "summary", np.float64)
            if program_summary[0] != summary[0] or program_summary[1] != summary[1] or \
                    np.abs(program_summary[2:] - np.array(summary[2:])).max() > 1e-9:
                problems.append("summaries %s and %s" % (list(program_summary), list(summary)))
        if problems:
            failures += 1
            print("FAIL %s: %s" % (label, "; ".join(problems)))
        else:
            print("ok %s: %d recovered, %d clipped left to the search, normals within %.1e" %
                  (label, recovered, np.count_nonzero(clipped), d_normal))
sys.exit(1 if failures else 0)
