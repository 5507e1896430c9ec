#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The surface image as a numpy user would write it: the height fields, their
orientations, the cast shadows and the map's colours, whole-grid arrays with
the same formulas and float32 stores as the program.

    peer_surface.py time [repeats]                       best time per model, in ms
    peer_surface.py ppm MODEL SHAPE OUT [options]        the image as a binary PPM
    options: --size N  --k K  --source P Q  --s S  --n N  --cast
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import peer  # noqa: E402  (switches numpy's own vectorised libm off where it would differ)

np = peer.np
f32 = np.float32

HILLS = [(0.12, -0.18, -0.12, 0.10), (0.08, 0.20, 0.05, 0.08), (-0.06, -0.05, 0.22, 0.07)]
SHAPES = ("sphere", "vase", "hills", "cone", "pyramid")


def field(shape, side, k):
    """(z, p, q, inside) on side x side pixels, rows downward; p and q float32."""
    centres = (np.arange(side) + 0.5) / side - 0.5
    x, y = np.meshgrid(centres, centres)
    with np.errstate(all="ignore"):
        if shape == "sphere":
            rho = 0.45
            depth = (rho * rho - x * x) - y * y
            inside = (x * x + y * y < rho * rho) & (depth > 0)
            h = np.sqrt(depth)
            dx, dy = -x / h, -y / h
        elif shape == "vase":
            Y = y + 0.5
            a, b, c = 6.0 * Y + 1.0, Y - 1.0, 3.0 * Y - 2.0
            g = Y * (a * a) * (b * b) * (c * c)
            dg = (a * a) * (b * b) * (c * c) + Y * (2.0 * 6.0 * a * (b * b) * (c * c) + 2.0 * (a * a) * b * (c * c)
                                                    + 2.0 * 3.0 * (a * a) * (b * b) * c)
            f, df = 0.15 - 0.1 * g, -0.1 * dg
            depth = f * f - x * x
            inside = (x * x < f * f) & (depth > 0)
            h = np.sqrt(depth)
            dx, dy = -x / h, f * df / h
        elif shape == "hills":
            inside = np.ones(x.shape, dtype=bool)
            h, dx, dy = np.full(x.shape, 0.2), np.zeros(x.shape), np.zeros(x.shape)
            for amplitude, xk, yk, sigma in HILLS:
                ox, oy = x - xk, y - yk
                e = amplitude * np.exp(-(ox * ox + oy * oy) / (2.0 * (sigma * sigma)))
                h = h + e
                dx = dx + e * (-ox / (sigma * sigma))
                dy = dy + e * (-oy / (sigma * sigma))
        elif shape == "cone":
            r = np.sqrt(x * x + y * y)
            inside = r < 0.4
            apex = r == 0
            h = np.where(apex, 0.3 * 0.4, 0.3 * (0.4 - r))
            dx = np.where(apex, 0.0, -0.3 * x / r)
            dy = np.where(apex, 0.0, -0.3 * y / r)
        else:
            m = np.maximum(np.abs(x), np.abs(y))
            inside = m < 0.4
            h = 0.25 * (0.4 - m)
            face_x = np.abs(x) >= np.abs(y)
            dx = np.where(face_x, -0.25 * np.sign(x), 0.0)
            dy = np.where(face_x, 0.0, -0.25 * np.sign(y))
    z = np.where(inside, k * h, 0.0)
    p = np.where(inside, (-k * dx), 0.0).astype(f32)
    q = np.where(inside, (-k * dy), 0.0).astype(f32)
    return z, p, q, inside


def cos_incidence(p, q, ps, qs):
    pd, qd = p.astype(np.float64), q.astype(np.float64)
    return (pd * ps + qd * qs + 1.0) / (np.sqrt(pd * pd + qd * qd + 1.0) * np.sqrt(ps * ps + qs * qs + 1.0))


def cast_shadows(z, p, q, inside, ps, qs, pitch):
    """Lit pixels below the horizon toward the source: one sweep line by line away from it."""
    cast = np.zeros(z.shape, dtype=bool)
    if ps == 0 and qs == 0:
        return cast
    along_columns = abs(ps) >= abs(qs)
    # Lines as rows of a view whose first axis steps along the light.
    zs = np.where(inside, z, -np.inf)
    lit = inside & (cos_incidence(p, q, ps, qs) > 0)
    if along_columns:
        zs, lit, cast_view = zs.T, lit.T, cast.T
        along, sideways = ps, qs
    else:
        cast_view = cast
        along, sideways = qs, ps
    length, across = zs.shape
    offset = sideways / abs(along)
    below = np.floor(offset)
    shift, weight = int(below), offset - below
    rise = pitch / abs(along)
    a = np.arange(across)
    i0 = np.clip(a + shift, 0, across - 1)
    i1 = np.clip(a + shift + 1, 0, across - 1)
    height = np.full(across, -np.inf)
    horizon = np.full(across, -np.inf)
    with np.errstate(all="ignore"):
        for step in range(length):
            s = length - 1 - step if along > 0 else step
            zline = zs[s]
            if step == 0:
                h = np.full(across, -np.inf)
            elif weight == 0:
                h = np.maximum(height[i0], horizon[i0]) - rise
            else:
                up_height = (1.0 - weight) * height[i0] + weight * height[i1]
                up_horizon = (1.0 - weight) * horizon[i0] + weight * horizon[i1]
                h = np.maximum(up_height, up_horizon) - rise
            cast_view[s] = (h > zline) & lit[s]
            height, horizon = zline, h
    return cast


def render_surface(model, shape, side, k, st, with_cast):
    """RGB uint8 image (side, side, 3) of the shape under model (1, 2 or 3)."""
    return render_field(model, field(shape, side, k), side, st, with_cast)


def render_field(model, heights, side, st, with_cast):
    """The image of a field as field() gives it, built once as the program's renderer keeps its grid."""
    z, p, q, inside = heights
    ps, qs = peer.source_gradient(st)
    pd, qd = p.astype(np.float64), q.astype(np.float64)
    c = cos_incidence(p, q, ps, qs)
    lit = c > 0
    phi, g = peer.brightness(model, c, lit, lambda: np.sqrt(pd * pd + qd * qd), ps, qs, st)
    rgb = peer.lit_colours(phi, g, st)
    shadow = ~lit
    rgb[shadow] = (80, 0, 60)
    rgb[shadow & (c > -0.002)] = (220, 10, 220)
    if with_cast:
        rgb[cast_shadows(z, p, q, inside, ps, qs, 1.0 / side)] = (40, 40, 90)
    rgb[~inside] = (255, 255, 255)
    return np.clip(rgb, 0, 255).astype(np.uint8)


def bench_state():
    return peer.bench_state()


def best_ms(model, shape, repeats, with_cast=False):
    """The best time of one image, the field built beforehand as the benchmark's renderer has it."""
    import time
    st = bench_state()
    heights = field(shape, 512, 1.0)
    best = float("inf")
    for _ in range(repeats):
        start = time.perf_counter()
        render_field(model, heights, 512, st, with_cast)
        best = min(best, time.perf_counter() - start)
    return best * 1000


def cast_ms(repeats):
    """CastShadows/512: the hills three times as high under a low source from the left."""
    import time
    z, p, q, inside = field("hills", 512, 3.0)
    best = float("inf")
    for _ in range(repeats):
        start = time.perf_counter()
        cast_shadows(z, p, q, inside, -2.7474774, -0.36397022, 1.0 / 512)
        best = min(best, time.perf_counter() - start)
    return best * 1000


def main(argv):
    if len(argv) >= 2 and argv[1] == "time":
        repeats = int(argv[2]) if len(argv) > 2 else 10
        for shape in ("sphere", "hills"):
            for name, model in peer.MODELS.items():
                print("%s %s %.4f" % (shape, name, best_ms(model, shape, repeats)))
        print("cast-shadows %.4f" % cast_ms(repeats))
        return 0
    if len(argv) >= 5 and argv[1] == "ppm":
        st = peer.default_state()
        side, k, with_cast = 256, 1.0, False
        rest = argv[5:]
        while rest:
            option = rest.pop(0)
            if option == "--size":
                side = int(rest.pop(0))
            elif option == "--k":
                k = float(rest.pop(0))
            elif option == "--source":
                st["source"] = (float(rest.pop(0)), float(rest.pop(0)))
            elif option == "--s":
                st["s"] = f32(rest.pop(0))
            elif option == "--n":
                st["n"] = f32(rest.pop(0))
            elif option == "--cast":
                with_cast = True
            else:
                raise SystemExit("unknown option " + option)
        peer.write_ppm(argv[4], render_surface(peer.MODELS[argv[2]], argv[3], side, k, st, with_cast))
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
