#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The matte photometric stereo as a numpy user would write it: the unit
source directions from the angles as the program turns them into slopes,
numpy.linalg.solve over every pixel whose three brightnesses lie above the
shadow's level (0 for exact images), the albedo and
the normal from the solution, the angular error against the true normals and
its mean, median, 95th percentile and largest value.

    peer_stereo.py time [repeats]   best time of one recovery of the 256 x 256 sphere, in ms
"""
import sys
import time

import numpy as np

PI = 3.14159265
f32 = np.float32

START_SOURCES = [(30.0, 20.0), (-30.0, 20.0), (0.0, -35.0)]


def directions(sources):
    """The rows of S: (ps, qs, 1) / |(ps, qs, 1)| in the map's frame (q downward)."""
    rows = []
    for a, b in sources:
        ps = np.float64(f32(np.tan(np.float64(f32(a)) * PI / 180)))
        qs = -np.float64(f32(np.tan(np.float64(f32(b)) * PI / 180)))
        length = np.sqrt((ps * ps + qs * qs) + 1.0)
        rows.append((ps / length, qs / length, 1.0 / length))
    return np.array(rows)


def recover(phi, dark, inside, p_true, q_true, sources):
    """phi: (3, N); dark: the shadow's level, a brightness at or below it
    taken for a shadow; inside, p_true, q_true: (N,). Returns normal (N, 3),
    albedo, error in degrees, status (0 outside, 1 recovered, 2 unlit,
    3 ambiguous) and the summary (recovered, domain, mean, median, p95, max)."""
    n = inside.size
    status = np.zeros(n, dtype=np.uint8)
    all_lit = inside.astype(bool) & (phi > dark).all(axis=0)
    status[inside.astype(bool)] = 2
    m = np.linalg.solve(directions(sources), phi[:, all_lit])
    facing = m[2] > 0
    pixels = np.flatnonzero(all_lit)
    status[pixels[~facing]] = 3
    pixels, m = pixels[facing], m[:, facing]
    status[pixels] = 1

    albedo_of = np.linalg.norm(m, axis=0)
    normal = np.zeros((n, 3))
    normal[pixels] = (m / albedo_of).T
    albedo = np.zeros(n)
    albedo[pixels] = albedo_of

    t = np.stack([p_true[pixels], q_true[pixels], np.ones(pixels.size)]).astype(np.float64)
    t /= np.sqrt((t[0] * t[0] + t[1] * t[1]) + 1.0)
    half = np.linalg.norm(normal[pixels].T - t, axis=0) / 2
    error = np.zeros(n)
    error[pixels] = 2 * np.arcsin(np.minimum(half, 1.0)) * 180 / PI

    e = np.sort(error[pixels])
    r = e.size
    if r:
        median = e[r // 2] if r % 2 else (e[r // 2 - 1] + e[r // 2]) / 2
        summary = (r, int(inside.sum()), e.sum() / r, median, e[(95 * r + 99) // 100 - 1], e[-1])
    else:
        summary = (0, int(inside.sum()), 0.0, 0.0, 0.0, 0.0)
    return normal, albedo, error, status, summary


def sphere(side=256, radius=0.45):
    """The sphere's orientations as the program builds them (k = 1)."""
    x = ((np.arange(side) + 0.5) / side - 0.5)
    xx, yy = np.meshgrid(x, x)
    rr = radius * radius - xx * xx - yy * yy
    inside = rr > 0
    z = np.sqrt(np.where(inside, rr, 1.0))
    p = np.where(inside, xx / z, 0).astype(f32)
    q = np.where(inside, yy / z, 0).astype(f32)
    return inside.ravel().astype(np.uint8), p.ravel(), q.ravel()


def matte_images(inside, p, q, sources):
    """phi, lit: cos i of every pixel under each source, clipped at 1."""
    s = directions(sources)
    pd, qd = p.astype(np.float64), q.astype(np.float64)
    length = np.sqrt((pd * pd + qd * qd) + 1.0)
    c = (s[:, 0:1] * pd + s[:, 1:2] * qd + s[:, 2:3]) / length
    lit = (c > 0) & inside.astype(bool)
    return np.where(lit, np.minimum(c, 1.0), 0.0), lit


def main(argv):
    if len(argv) >= 2 and argv[1] == "time":
        repeats = int(argv[2]) if len(argv) > 2 else 20
        inside, p, q = sphere()
        phi, lit = matte_images(inside, p, q, START_SOURCES)
        best = float("inf")
        for _ in range(repeats):
            start = time.perf_counter()
            recover(phi, 0.0, inside, p, q, START_SOURCES)
            best = min(best, time.perf_counter() - start)
        print("PhotometricStereo/matte/256 %.3f" % (best * 1000))
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
