#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The stages as a researcher would compile them with numba in an afternoon:
the map, the sphere's surface image, the tall hills' cast shadows and matte
photometric stereo, one loop over the pixels each, rows spread over numba's
threads (prange), the same formulas and float32 stores as the program and
the numpy peers.

    peer_numba.py check FOLDER N...       each stage against the program's
                                          files (velinora_peerdump FOLDER N...)
    peer_numba.py time REPEATS N...       the best time of each stage, in ms, on
                                          one thread and on all of numba's

Lines of the timing: "Size/STAGE/[MODEL/]N THREADS MS". The peer calls the
same libm for arctan, cos, power and arcsine as the program (numba lowers
them to libm calls; no SVML here). OMP_WAIT_POLICY is passive unless set, so
that idle threads do not spin between stages.
"""
import math
import os
import sys
import time

os.environ.setdefault("OMP_WAIT_POLICY", "passive")
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import peer  # noqa: E402
import peer_stereo  # noqa: E402
import peer_surface  # noqa: E402

import numba  # noqa: E402
from numba import njit, prange  # noqa: E402

np = peer.np
f32 = np.float32
PI = peer.PI
TINTS = peer.TINTS.astype(np.int64)
SHADOW_P, SHADOW_Q, TALL = -2.7474774, -0.36397022, 3.0
MODELS = peer.MODELS


@njit(inline="always")
def _clip(v):
    return 0 if v < 0 else (255 if v > 255 else v)


@njit(inline="always")
def _colour(model, c, tan_e, axis, cos_g, s, n, low, high, tints, out, y, x):
    """The map's colour rules for a position of cos i = c into out[y, x]."""
    if not c > 0:
        if c > -0.002:
            out[y, x, 0], out[y, x, 1], out[y, x, 2] = 220, 10, 220
        elif axis:
            out[y, x, 0], out[y, x, 1], out[y, x, 2] = 0, 0, 0
        else:
            out[y, x, 0], out[y, x, 1], out[y, x, 2] = 80, 0, 60
        return
    if model == 1:
        phi = 1.0 if c > 1 else c
    else:
        square = c * c
        i = 0.0 if square >= 1 else math.atan(math.sqrt(1 - square) / c)
        cos_i, cos_e = math.cos(i), math.cos(math.atan(tan_e))
        if model == 2:
            base = (cos_i + cos_i) * cos_e - cos_g
            diffuse = (1 - s) * cos_i
            phi = base ** n * s * (n + 1) / 2 + diffuse if base >= 0 else diffuse
            phi = 1.0 if phi > 1 else phi
        else:
            phi = cos_i / cos_e
            phi = 1 / phi if phi > 1 else phi
    g = np.float64(np.float32(phi * 255))
    if axis:
        v = _clip(int(np.rint(0.4 * g + 76.5)))
        out[y, x, 0], out[y, x, 1], out[y, x, 2] = v, v, v
        return
    band = 7
    for k in range(7):
        if low[k] <= phi and phi <= high[k]:
            band = k
            break
    for j in range(3):
        tint = tints[band, j] if band < 7 else 0
        out[y, x, j] = _clip(int(np.rint(g + tint)))


@njit(parallel=True)
def map_kernel(model, w, h, scale, ps, qs, cos_g, s, n, low, high, tints, out):
    source_length = math.sqrt(ps * ps + qs * qs + 1.0)
    for y in prange(h):
        yc = np.float32(y - h / 2)
        q = np.float64(np.float32(np.float64(yc) / scale))
        for x in range(w):
            xc = np.float32(x - w / 2)
            p = np.float64(np.float32(np.float64(xc) / scale))
            c = (p * ps + q * qs + 1.0) / (math.sqrt(p * p + q * q + 1.0) * source_length)
            axis = (-0.5 < xc and xc <= 0.5) or (-0.5 < yc and yc <= 0.5)
            tan_e = math.sqrt(np.float64(xc) * np.float64(xc) + np.float64(yc) * np.float64(yc)) / scale
            _colour(model, c, tan_e, axis, cos_g, s, n, low, high, tints, out, y, x)


@njit(parallel=True)
def surface_kernel(model, p, q, inside, ps, qs, cos_g, s, n, low, high, tints, out):
    side = p.shape[0]
    source_length = math.sqrt(ps * ps + qs * qs + 1.0)
    for y in prange(side):
        for x in range(side):
            if not inside[y, x]:
                out[y, x, 0], out[y, x, 1], out[y, x, 2] = 255, 255, 255
                continue
            pd, qd = np.float64(p[y, x]), np.float64(q[y, x])
            c = (pd * ps + qd * qs + 1.0) / (math.sqrt(pd * pd + qd * qd + 1.0) * source_length)
            _colour(model, c, math.sqrt(pd * pd + qd * qd), False, cos_g, s, n, low, high, tints, out, y, x)


@njit(parallel=True)
def shadows_kernel(z, p, q, inside, ps, qs, pitch, cast):
    """The program's sweep line by line away from the source, each line's pixels on the threads."""
    rows, columns = z.shape
    along_columns = abs(ps) >= abs(qs)
    along = ps if along_columns else qs
    sideways = qs if along_columns else ps
    length = columns if along_columns else rows
    across = rows if along_columns else columns
    offset = sideways / abs(along)
    below = math.floor(offset)
    shift, weight = int(below), offset - below
    rise = pitch / abs(along)
    nothing = -np.inf
    source_length = math.sqrt(ps * ps + qs * qs + 1.0)
    height = np.full(across, nothing)
    horizon = np.full(across, nothing)
    next_height = np.full(across, nothing)
    next_horizon = np.full(across, nothing)
    for step in range(length):
        s = length - 1 - step if along > 0 else step
        for k in prange(across):
            a = np.int64(k)
            r, c = (a, s) if along_columns else (s, a)
            zi = z[r, c] if inside[r, c] else nothing
            h = nothing
            if step > 0:
                i0 = min(max(a + shift, 0), across - 1)
                i1 = min(max(a + shift + 1, 0), across - 1)
                if weight == 0:
                    up_height, up_horizon = height[i0], horizon[i0]
                else:
                    up_height = (1.0 - weight) * height[i0] + weight * height[i1]
                    up_horizon = (1.0 - weight) * horizon[i0] + weight * horizon[i1]
                h = max(up_height, up_horizon) - rise
            if h > zi and inside[r, c]:
                pd, qd = np.float64(p[r, c]), np.float64(q[r, c])
                cos_i = (pd * ps + qd * qs + 1.0) / (math.sqrt(pd * pd + qd * qd + 1.0) * source_length)
                cast[r, c] = cos_i > 0
            else:
                cast[r, c] = False
            next_height[a] = zi
            next_horizon[a] = h
        height, next_height = next_height, height
        horizon, next_horizon = next_horizon, horizon


@njit(parallel=True)
def stereo_kernel(phi, lit, inside, p_true, q_true, inverse, normal, albedo, error, status):
    for i in prange(inside.size):
        normal[i, 0] = normal[i, 1] = normal[i, 2] = 0.0
        albedo[i] = error[i] = 0.0
        if not inside[i]:
            status[i] = 0
            continue
        if not (lit[0, i] and lit[1, i] and lit[2, i]):
            status[i] = 2
            continue
        m = np.empty(3)
        for r in range(3):
            m[r] = (inverse[r, 0] * phi[0, i] + inverse[r, 1] * phi[1, i]) + inverse[r, 2] * phi[2, i]
        if not m[2] > 0:
            status[i] = 3
            continue
        length = math.sqrt((m[0] * m[0] + m[1] * m[1]) + m[2] * m[2])
        albedo[i] = length
        pt, qt = np.float64(p_true[i]), np.float64(q_true[i])
        t = math.sqrt((pt * pt + qt * qt) + 1.0)
        d = 0.0
        for r, tr in ((0, pt / t), (1, qt / t), (2, 1.0 / t)):
            normal[i, r] = m[r] / length
            d += (normal[i, r] - tr) ** 2
        error[i] = 2 * math.asin(min(math.sqrt(d) / 2, 1.0)) * 180 / PI
        status[i] = 1


def summary_of(error, status, inside):
    """The figures of the recovered errors: the four ranks by numpy.partition,
    linear in their count, as a careful numpy user takes them."""
    e = error[status == 1]
    r = e.size
    if not r:
        return (0, int(inside.sum()), 0.0, 0.0, 0.0, 0.0)
    low, high, p95 = r // 2 - (0 if r % 2 else 1), r // 2, (95 * r + 99) // 100 - 1
    ranks = sorted({low, high, p95, r - 1})
    at = dict(zip(ranks, np.partition(e, ranks)[ranks]))
    return (r, int(inside.sum()), e.sum() / r, (at[low] + at[high]) / 2, at[p95], at[r - 1])


# --- the stages as the benchmark runs them ---------------------------------------

def map_state(side):
    """The benchmark's map at side N: the window's, scaled to show the same gradients."""
    st = peer.bench_state()
    st["width"] = st["height"] = side
    st["scale"] = peer.scale_of(0.873 * side / 297)
    return st


def lighting(st):
    ps, qs = peer.source_gradient(st)
    s, n = np.float64(st["s"]), np.float64(st["n"])
    cos_g = math.cos(math.atan(math.sqrt(ps * ps + qs * qs)))
    low = np.array([np.float64(l) - np.float64(t) for l, t in zip(st["levels"], st["tolerances"])])
    high = np.array([np.float64(l) + np.float64(t) for l, t in zip(st["levels"], st["tolerances"])])
    return ps, qs, cos_g, s, n, low, high


class Stages:
    def __init__(self, side):
        self.side = side
        self.st = map_state(side)
        self.light = lighting(self.st)
        z, p, q, inside = peer_surface.field("sphere", side, 1.0)
        self.sphere = (p.astype(f32), q.astype(f32), inside)
        self.hills = peer_surface.field("hills", side, TALL)
        self.out = np.zeros((side, side, 3), dtype=np.uint8)
        self.cast = np.zeros((side, side), dtype=np.bool_)
        flat_inside, fp, fq = (inside.ravel().astype(np.uint8), p.astype(f32).ravel(), q.astype(f32).ravel())
        phi, lit = peer_stereo.matte_images(flat_inside, fp, fq, peer_stereo.START_SOURCES)
        self.stereo_in = (phi, lit, flat_inside, fp, fq, np.linalg.inv(peer_stereo.directions(peer_stereo.START_SOURCES)))
        n = side * side
        self.stereo_out = (np.zeros((n, 3)), np.zeros(n), np.zeros(n), np.zeros(n, dtype=np.uint8))

    def map(self, model):
        ps, qs, cos_g, s, n, low, high = self.light
        map_kernel(model, self.side, self.side, np.float64(self.st["scale"]), ps, qs, cos_g, s, n, low, high, TINTS,
                   self.out)
        return self.out

    def surface(self, model):
        ps, qs, cos_g, s, n, low, high = self.light
        p, q, inside = self.sphere
        surface_kernel(model, p, q, inside, ps, qs, cos_g, s, n, low, high, TINTS, self.out)
        return self.out

    def shadows(self):
        z, p, q, inside = self.hills
        shadows_kernel(z, p.astype(f32), q.astype(f32), inside, SHADOW_P, SHADOW_Q, 1.0 / self.side, self.cast)
        return self.cast

    def stereo(self):
        phi, lit, inside, p, q, inverse = self.stereo_in
        normal, albedo, error, status = self.stereo_out
        stereo_kernel(phi, lit, inside, p, q, inverse, normal, albedo, error, status)
        return normal, albedo, error, status, summary_of(error, status, inside)


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields = data.split(b"\n", 3)
    w, h = map(int, fields[1].split())
    return np.frombuffer(fields[3], dtype=np.uint8).reshape(h, w, 3)


def check(folder, sides):
    failed = False
    for side in sides:
        problems = []
        stages = Stages(side)
        for name, model in MODELS.items():
            for stage, draw in (("map", stages.map), ("surface", stages.surface)):
                program = read_ppm(os.path.join(folder, "%s-%s-%d.ppm" % (stage, name, side)))
                wrong = int((draw(model) != program).any(axis=2).sum())
                if wrong:
                    problems.append("%s %s %d: %d pixels differ" % (stage, name, side, wrong))
        program = np.fromfile(os.path.join(folder, "shadows-%d.u8" % side), dtype=np.uint8).reshape(side, side)
        wrong = int((stages.shadows() != program.astype(bool)).sum())
        if wrong:
            problems.append("shadows %d: %d pixels differ" % (side, wrong))
        stem = os.path.join(folder, "stereo-%d-" % side)
        # The program's images, as the numpy peer's test takes them.
        phi = np.fromfile(stem + "phi.f64").reshape(3, -1)
        lit = np.fromfile(stem + "lit.u8", dtype=np.uint8).reshape(3, -1).astype(bool)
        stages.stereo_in = (phi, lit) + stages.stereo_in[2:]
        normal, albedo, error, status, summary = stages.stereo()
        if (np.fromfile(stem + "status.u8", dtype=np.uint8) != status).any():
            problems.append("stereo %d: statuses differ" % side)
        for what, values in (("normal", normal.ravel()), ("albedo", albedo), ("error", error)):
            if np.abs(np.fromfile(stem + what + ".f64") - values).max() > 1e-9:
                problems.append("stereo %d: %s beyond 1e-9" % (side, what))
        if np.abs(np.fromfile(stem + "summary.f64") - np.array(summary, dtype=np.float64)).max() > 1e-9:
            problems.append("stereo %d: summaries differ" % side)
        print("numba peer at %d: %s" % (side, "; ".join(problems) if problems else "equal to the program"))
        failed = failed or bool(problems)
    return 1 if failed else 0


def best_ms(run, repeats):
    run()
    best = float("inf")
    for _ in range(repeats):
        start = time.perf_counter()
        run()
        best = min(best, time.perf_counter() - start)
    return best * 1000


def timings(repeats, sides):
    every = numba.config.NUMBA_NUM_THREADS
    for side in sides:
        stages = Stages(side)
        runs = []
        for name, model in MODELS.items():
            runs.append(("Size/map/%s/%d" % (name, side), lambda m=model: stages.map(m)))
            runs.append(("Size/surface/%s/%d" % (name, side), lambda m=model: stages.surface(m)))
        runs.append(("Size/shadows/%d" % side, stages.shadows))
        runs.append(("Size/stereo/matte/%d" % side, stages.stereo))
        for threads in (1, every):
            numba.set_num_threads(threads)
            for name, run in runs:
                print("%s %d %.4f" % (name, threads, best_ms(run, repeats)), flush=True)
        numba.set_num_threads(every)


def main(argv):
    if len(argv) >= 4 and argv[1] == "check":
        return check(argv[2], [int(a) for a in argv[3:]])
    if len(argv) >= 4 and argv[1] == "time":
        timings(int(argv[2]), [int(a) for a in argv[3:]])
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
