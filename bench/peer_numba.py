#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The stages as a researcher would compile them with numba: the map, the
sphere's surface image, the tall hills' cast shadows and matte photometric
stereo, rows spread over numba's threads (prange), the same formulas and
float32 stores as the program and the numpy peers.

    peer_numba.py check FOLDER N...       each stage against the program's
                                          files (velinora_peerdump FOLDER N...)
    peer_numba.py time REPEATS N...       the best time of each stage, in ms, on
                                          one thread and on all of numba's

Lines of the timing: "Size/STAGE/[MODEL/]N THREADS MS". The map and the
surface image are worked a row at a time on the processor's lanes (fastmath)
without the angles: cos i stands for cos(arctan(sqrt(1 - c^2) / c)), 1 /
sqrt(1 + tan^2 e) for cos e and a whole sharpness is a few squarings; a
position whose loose brightness lies within 1e-4 of a grey level's rounding
edge or 1e-9 of a band's, or whose cos i lies within 1e-9 of a shadow's edge,
is worked again exactly as the program does, with the same libm's arctan, cos
and power, so that every pixel is the program's. OMP_WAIT_POLICY is passive
unless set, so that idle threads do not spin between stages.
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
def _exact_phi(model, c, tan_e, cos_g, s, n):
    """The brightness of a lit position of cos i = c through the angles, as the program has it."""
    if model == 1:
        return 1.0 if c > 1 else c
    square = c * c
    i = 0.0 if square >= 1 else math.atan(math.sqrt(1 - square) / c)
    cos_i, cos_e = math.cos(i), math.cos(math.atan(tan_e))
    if model == 2:
        base = (cos_i + cos_i) * cos_e - cos_g
        diffuse = (1 - s) * cos_i
        phi = base ** n * s * (n + 1) / 2 + diffuse if base >= 0 else diffuse
        return 1.0 if phi > 1 else phi
    phi = cos_i / cos_e
    return 1 / phi if phi > 1 else phi


@njit(inline="always")
def _undecided(phi, low, high):
    """Whether a brightness this close to the true one may yet round to another
    grey or fall on the other side of a band's edge: then the angles decide."""
    g = phi * 255
    if abs(g - math.floor(g) - 0.5) < 1e-4:
        return True
    for k in range(7):
        if abs(phi - low[k]) < 1e-9 or abs(phi - high[k]) < 1e-9:
            return True
    return False


@njit(inline="always")
def _paint(c, phi, axis, low, high, tints, out, y, x):
    """The map's colour rules for a position of cos i = c and brightness phi into out[y, x]."""
    if not c > 0:
        if c > -0.002:
            out[y, x, 0], out[y, x, 1], out[y, x, 2] = 220, 10, 220
        elif axis:
            out[y, x, 0], out[y, x, 1], out[y, x, 2] = 0, 0, 0
        else:
            out[y, x, 0], out[y, x, 1], out[y, x, 2] = 80, 0, 60
        return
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


@njit(inline="always")
def _exact_cos_incidence(p, q, ps, qs, source_length):
    return (p * ps + q * qs + 1.0) / (math.sqrt(p * p + q * q + 1.0) * source_length)


@njit(fastmath=True, error_model="numpy")
def _row_cos(p, q, ps, qs, source_length, c, cos_e):
    """cos i and cos e along a row, on the processor's lanes, loosely rounded."""
    for x in range(p.size):
        square = p[x] * p[x] + q[x] * q[x] + 1.0
        length = math.sqrt(square)
        c[x] = (p[x] * ps + q[x] * qs + 1.0) / (length * source_length)
        cos_e[x] = 1.0 / length


@njit(fastmath=True, error_model="numpy")
def _row_phi(model, c, cos_e, cos_g, s, n, whole, phi, power):
    """The brightness along a row from the loose cos i and cos e, on lanes."""
    w = c.size
    if model == 1:
        for x in range(w):
            phi[x] = min(c[x], 1.0)
        return
    if model == 3:
        for x in range(w):
            ratio = c[x] / cos_e[x]
            phi[x] = 1.0 / ratio if ratio > 1.0 else ratio
        return
    for x in range(w):
        power[x] = max((c[x] + c[x]) * cos_e[x] - cos_g, 0.0)
    if whole >= 0:
        # base^n by squaring: the bits of n outside, the row inside.
        for x in range(w):
            phi[x] = 1.0
        k = whole
        while k:
            if k & 1:
                for x in range(w):
                    phi[x] *= power[x]
            k >>= 1
            if k:
                for x in range(w):
                    power[x] *= power[x]
        for x in range(w):
            power[x] = phi[x]
    else:
        for x in range(w):
            power[x] = power[x] ** n
    amplitude = s * (n + 1) / 2
    for x in range(w):
        phi[x] = min(power[x] * amplitude + (1 - s) * c[x], 1.0)


@njit(fastmath=True, error_model="numpy")
def _map_cos_e(x2, y2, scale, cos_e):
    """cos e along a row of the map, on lanes, loosely rounded."""
    for x in range(x2.size):
        cos_e[x] = scale / math.sqrt(scale * scale + (x2[x] + y2))


@njit(fastmath=True, error_model="numpy")
def _plain_colours(c, phi, axis_row, xs, colours, near_edge, out_row, left):
    """The colour of each lit position off the axes from its grey level, where
    no band's edge comes near that level and the loose brightness is far
    from a rounding to another; the count of the rest, whose indices go to left."""
    count = 0
    for x in range(c.size):
        level = phi[x] * 255
        v = min(max(int(level + 0.5), 0), 255)
        cx = c[x]
        if not (axis_row or xs[x]):
            if cx > 1e-9 and abs(level - np.float64(v) + 0.5) > 1e-4 and abs(level - np.float64(v) - 0.5) > 1e-4 \
                    and not near_edge[v]:
                out_row[x, 0], out_row[x, 1], out_row[x, 2] = colours[v, 0], colours[v, 1], colours[v, 2]
                continue
            if cx < -1e-9 and abs(cx + 0.002) > 1e-9:
                if cx > -0.002:
                    out_row[x, 0], out_row[x, 1], out_row[x, 2] = 220, 10, 220
                else:
                    out_row[x, 0], out_row[x, 1], out_row[x, 2] = 80, 0, 60
                continue
        left[count] = x
        count += 1
    return count


@njit(inline="always")
def _paint_row(model, y, axis_row, xs, ps_row, qs_row, e2, e2_row, e_scale, ps, qs, source_length, c, phi, cos_g, s,
               n, low, high, tints, colours, near_edge, left, out):
    """Colours a row from the loose brightness: a lit position off the axes
    by its grey level's colour where no band's edge comes near that level;
    where it may be a rounding away from another colour, or cos i from the
    shadow's edges, the exact values decide."""
    for k in range(_plain_colours(c, phi, axis_row, xs, colours, near_edge, out[y], left)):
        x = left[k]
        cx = c[x]
        b = phi[x]
        if abs(cx) < 1e-9 or abs(cx + 0.002) < 1e-9:
            cx = _exact_cos_incidence(ps_row[x], qs_row[x], ps, qs, source_length)
        if cx > 0 and model != 1 and _undecided(b, low, high):
            b = _exact_phi(model, cx, math.sqrt(e2[x] + e2_row) / e_scale, cos_g, s, n)
        elif cx > 0 and model == 1 and _undecided(b, low, high):
            b = min(_exact_cos_incidence(ps_row[x], qs_row[x], ps, qs, source_length), 1.0)
        _paint(cx, b, axis_row or xs[x], low, high, tints, out, y, x)


def level_colours(low, high):
    """Each grey level's colour off the axes, and whether a band's edge lies
    within a little of the brightnesses that round to it."""
    colours = np.zeros((256, 3), dtype=np.uint8)
    near_edge = np.zeros(256, dtype=np.bool_)
    for v in range(256):
        lo, hi = (v - 0.5) / 255 - 1e-6, (v + 0.5) / 255 + 1e-6
        near_edge[v] = any(lo <= e <= hi for e in list(low) + list(high))
        band = next((k for k in range(7) if low[k] <= v / 255 <= high[k]), 7)
        for j in range(3):
            colours[v, j] = min(max(v + (TINTS[band, j] if band < 7 else 0), 0), 255)
    return colours, near_edge


@njit(parallel=True)
def map_kernel(model, w, h, scale, ps, qs, cos_g, s, n, whole, low, high, tints, colours, near_edge, out):
    source_length = math.sqrt(ps * ps + qs * qs + 1.0)
    pc = np.empty(w)
    axis_column = np.empty(w, dtype=np.bool_)
    x2 = np.empty(w)
    for x in range(w):
        xc = np.float32(x - w / 2)
        pc[x] = np.float64(np.float32(np.float64(xc) / scale))
        axis_column[x] = -0.5 < xc and xc <= 0.5
        x2[x] = np.float64(xc) * np.float64(xc)
    for y in prange(h):
        yc = np.float32(y - h / 2)
        q = np.float64(np.float32(np.float64(yc) / scale))
        y2 = np.float64(yc) * np.float64(yc)
        qr, c, cos_e, phi, power = np.full(w, q), np.empty(w), np.empty(w), np.empty(w), np.empty(w)
        _row_cos(pc, qr, ps, qs, source_length, c, cos_e)
        # cos e of the map is that of the pixel's offset from the centre.
        _map_cos_e(x2, y2, scale, cos_e)
        _row_phi(model, c, cos_e, cos_g, s, n, whole, phi, power)
        _paint_row(model, y, -0.5 < yc and yc <= 0.5, axis_column, pc, qr, x2, y2, scale, ps, qs, source_length, c,
                   phi, cos_g, s, n, low, high, tints, colours, near_edge, np.empty(w, dtype=np.int64), out)


@njit(parallel=True)
def surface_kernel(model, p, q, inside, ps, qs, cos_g, s, n, whole, low, high, tints, colours, near_edge, out):
    side = p.shape[0]
    source_length = math.sqrt(ps * ps + qs * qs + 1.0)
    never = np.zeros(side, dtype=np.bool_)
    for y in prange(side):
        pr, qr = p[y].astype(np.float64), q[y].astype(np.float64)
        c, cos_e, phi, power, e2 = np.empty(side), np.empty(side), np.empty(side), np.empty(side), np.empty(side)
        _row_cos(pr, qr, ps, qs, source_length, c, cos_e)
        for x in range(side):
            e2[x] = pr[x] * pr[x] + qr[x] * qr[x]
        _row_phi(model, c, cos_e, cos_g, s, n, whole, phi, power)
        _paint_row(model, y, False, never, pr, qr, e2, 0.0, 1.0, ps, qs, source_length, c, phi, cos_g, s, n, low,
                   high, tints, colours, near_edge, np.empty(side, dtype=np.int64), out)
        for x in range(side):
            if not inside[y, x]:
                out[y, x, 0], out[y, x, 1], out[y, x, 2] = 255, 255, 255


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
    whole = int(n) if n == math.floor(n) and 0 <= n <= 64 else -1
    return ps, qs, cos_g, s, n, whole, low, high, level_colours(low, high)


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
        ps, qs, cos_g, s, n, whole, low, high, (colours, near_edge) = self.light
        map_kernel(model, self.side, self.side, np.float64(self.st["scale"]), ps, qs, cos_g, s, n, whole, low, high,
                   TINTS, colours, near_edge, self.out)
        return self.out

    def surface(self, model):
        ps, qs, cos_g, s, n, whole, low, high, (colours, near_edge) = self.light
        p, q, inside = self.sphere
        surface_kernel(model, p, q, inside, ps, qs, cos_g, s, n, whole, low, high, TINTS, colours, near_edge,
                       self.out)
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
