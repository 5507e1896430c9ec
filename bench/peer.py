#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The reflectance map as a numpy user would write it: whole-grid arrays, the
same formulas and float32 stores as the program, pi = 3.14159265.

    peer.py time [repeats]            best time per model, in ms
    peer.py ppm MODEL OUT [options]   the map as a binary PPM
    options: --source P Q  --s S  --n N  --degree POINTS_PER_DEGREE

The peer and the program must call the same libm for arctan, cos and power.
numpy only replaces them with its own vectorised loops (SVML) on AVX-512
machines; there those loops are switched off before numpy is imported, so the
peer computes what the program computes.
"""
import os
import sys


def _cpu_has_avx512():
    try:
        with open("/proc/cpuinfo") as info:
            return any(line.startswith("flags") and " avx512f" in line for line in info)
    except OSError:
        return False


if "NPY_DISABLE_CPU_FEATURES" not in os.environ and _cpu_has_avx512():
    os.environ["NPY_DISABLE_CPU_FEATURES"] = "AVX512F AVX512CD AVX512_SKX AVX512_CLX AVX512_CNL AVX512_ICL"

import numpy as np  # noqa: E402

PI = 3.14159265
HALF_PI = PI / 2
f32 = np.float32

MODELS = {"matte": 1, "glossy": 2, "rocky": 3}

# Band tints as (red, green, blue) offsets from the grey level.
TINTS = np.array([(40, 0, 0), (40, 20, 0), (37, 40, 0), (0, 40, 0), (0, 30, 40), (0, 0, 40), (25, 0, 40)],
                 dtype=np.float64)


def scale_of(points_per_degree):
    """The map scale (points per unit of gradient) from points per degree."""
    return f32(points_per_degree / np.tan(PI / 180))


def default_state():
    return {
        "width": 297, "height": 297,
        "scale": scale_of(0.873),
        "source": (0.0, 0.0),
        "s": f32(0.5), "n": f32(16),
        "levels": [f32(0.9 - k * 0.1) for k in range(7)],
        "tolerances": [f32(0.005)] * 7,
    }


def source_gradient(st):
    """The source's gradient (q downward): angles read as float32, tangents stored as float32."""
    ps = np.float64(f32(np.tan(np.float64(f32(st["source"][0])) * PI / 180)))
    qs = -np.float64(f32(np.tan(np.float64(f32(st["source"][1])) * PI / 180)))
    return ps, qs


def brightness(model, c, lit, tan_emission, ps, qs, st):
    """phi of model (1, 2 or 3) from cos i, and its grey; tan_emission() gives the
    tangent of the emission angle where the model takes it."""
    s, n = np.float64(st["s"]), np.float64(st["n"])
    # Values at shadowed positions are computed and then never used.
    with np.errstate(all="ignore"):
        if model == 1:
            phi = np.where(c > 1, 1.0, c)
        else:
            square = c * c
            i = np.where(lit, np.where(square >= 1, 0.0, np.arctan(np.sqrt(1 - square) / c)), HALF_PI)
            e = np.arctan(tan_emission())
            cos_i, cos_e = np.cos(i), np.cos(e)
            if model == 2:
                cos_g = np.cos(np.arctan(np.sqrt(ps * ps + qs * qs)))
                base = (cos_i + cos_i) * cos_e - cos_g
                diffuse = (1 - s) * cos_i
                phi = np.where(base >= 0, np.power(base, n) * s * (n + 1) / 2 + diffuse, diffuse)
                phi = np.where(phi > 1, 1.0, phi)
            else:
                phi = cos_i / cos_e
                phi = np.where(phi > 1, 1 / phi, phi)
        g = (phi * 255).astype(f32).astype(np.float64)
    return phi, g


def lit_colours(phi, g, st):
    """Lit colours: band k where low <= phi <= high, the first one winning; grey elsewhere."""
    band = np.full(phi.shape, 7)
    for k in range(6, -1, -1):
        low = np.float64(st["levels"][k]) - np.float64(st["tolerances"][k])
        high = np.float64(st["levels"][k]) + np.float64(st["tolerances"][k])
        band[(low <= phi) & (phi <= high)] = k
    offsets = np.vstack([TINTS, np.zeros((1, 3))])[band]
    return np.rint(g[..., None] + offsets)


def render_map(model, st):
    """RGB uint8 image (height, width, 3) of the map of model (1, 2 or 3)."""
    w, h = st["width"], st["height"]
    scale = np.float64(st["scale"])
    ps, qs = source_gradient(st)

    # Every position x = 0..W, y = 0..H; rows are y.
    cx = (np.arange(w + 1) - w / 2).astype(f32)
    cy = (np.arange(h + 1) - h / 2).astype(f32)
    xc, yc = np.meshgrid(cx, cy)
    xd, yd = xc.astype(np.float64), yc.astype(np.float64)
    p = (xd / scale).astype(f32).astype(np.float64)
    q = (yd / scale).astype(f32).astype(np.float64)

    c = (p * ps + q * qs + 1.0) / (np.sqrt(p * p + q * q + 1.0) * np.sqrt(ps * ps + qs * qs + 1.0))
    lit = c > 0
    phi, g = brightness(model, c, lit, lambda: np.sqrt(xd * xd + yd * yd) / scale, ps, qs, st)
    axis = ((-0.5 < xc) & (xc <= 0.5)) | ((-0.5 < yc) & (yc <= 0.5))

    rgb = lit_colours(phi, g, st)
    axis_grey = np.rint(0.4 * g + 76.5)
    rgb[axis] = axis_grey[axis][:, None]

    # Shadow colours.
    shadow = ~lit
    rgb[shadow & axis] = (0, 0, 0)
    rgb[shadow & ~axis] = (80, 0, 60)
    rgb[shadow & (c > -0.002)] = (220, 10, 220)

    # Positions past the last column and row are not on the surface.
    return np.clip(rgb[:h, :w], 0, 255).astype(np.uint8)


def write_ppm(path, image):
    h, w, _ = image.shape
    with open(path, "wb") as out:
        out.write(b"P6\n%d %d\n255\n" % (w, h))
        out.write(image.tobytes())


def bench_state():
    """The state the benchmarks measure: the start-up's, with the source at 30 and 20 degrees."""
    st = default_state()
    st["source"] = (30.0, 20.0)
    return st


def best_ms(model, st, repeats):
    import time
    best = float("inf")
    for _ in range(repeats):
        start = time.perf_counter()
        render_map(model, st)
        best = min(best, time.perf_counter() - start)
    return best * 1000


def main(argv):
    if len(argv) >= 2 and argv[1] == "time":
        st = bench_state()
        repeats = int(argv[2]) if len(argv) > 2 else 20
        for name, model in MODELS.items():
            print("%s %.4f" % (name, best_ms(model, st, repeats)))
        return 0
    if len(argv) >= 4 and argv[1] == "ppm":
        st = default_state()
        rest = argv[4:]
        while rest:
            option = rest.pop(0)
            if option == "--source":
                st["source"] = (float(rest.pop(0)), float(rest.pop(0)))
            elif option == "--s":
                st["s"] = f32(rest.pop(0))
            elif option == "--n":
                st["n"] = f32(rest.pop(0))
            elif option == "--degree":
                st["scale"] = scale_of(float(rest.pop(0)))
            else:
                raise SystemExit("unknown option " + option)
        write_ppm(argv[3], render_map(MODELS[argv[2]], st))
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
