#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Photometric stereo on photographs as a numpy user would write it: per pixel
of the mask the samples that lie above the shadow threshold and below the
saturation, the normal equations of the least-squares fit of rho n stacked
for all pixels at once, the pixels with fewer than three such samples or
their lights in one plane (the least eigenvalue of the directions' matrix
below a millionth of its largest) left out, numpy.linalg.solve over the rest,
then the albedo, the colour albedo from the same normal, the RMS residual and
its mean, median and 95th percentile.

    peer_photos.py time DIR [repeats]   best time of one recovery, in ms
    peer_photos.py check DIR            the program's normals, albedo and residual against the peer's

DIR holds what velinora_bench_photos --dump writes.
"""
import os
import sys
import time

import numpy as np

SHADOW, SATURATION = 0.02, 0.98
COLUMNS, ROWS = 512, 340


def load(folder):
    lights = np.loadtxt(os.path.join(folder, "lights.txt"))
    k = lights.shape[0]
    n = COLUMNS * ROWS
    b = np.fromfile(os.path.join(folder, "brightness.f32"), dtype=np.float32).reshape(k, n)
    rgb = np.fromfile(os.path.join(folder, "rgb.f32"), dtype=np.float32).reshape(k, 3, n)
    mask = np.fromfile(os.path.join(folder, "mask.u8"), dtype=np.uint8).astype(bool)
    return b, rgb, lights, mask


def recover(b, rgb, lights, mask):
    """Returns normal (N, 3), albedo, colour albedo (N, 3), residual,
    lights used, status (0 outside, 1 recovered, 2 too few lights) and the
    summary (recovered, domain, mean, median, p95)."""
    n = b.shape[1]
    pixels = np.flatnonzero(mask)
    v = b[:, pixels].astype(np.float64)                      # (K, M)
    good = (v > SHADOW) & (v < SATURATION)
    w = good.astype(np.float64)
    used = good.sum(axis=0)
    a = np.einsum("km,ki,kj->mij", w, lights, lights)        # (M, 3, 3)
    y = (v * w).T @ lights                                   # (M, 3)
    eig = np.linalg.eigvalsh(a)
    ok = (used >= 3) & (eig[:, 0] >= 1e-6 * eig[:, 2])
    m = np.zeros_like(y)
    m[ok] = np.linalg.solve(a[ok], y[ok][:, :, None])[:, :, 0]
    rho = np.linalg.norm(m, axis=1)
    ok &= rho > 0
    unit = np.zeros_like(m)
    unit[ok] = m[ok] / rho[ok, None]
    r = (v - lights @ m.T) * w
    residual = np.sqrt((r * r).sum(axis=0) / np.maximum(used, 1))
    s = (lights @ unit.T) * w                                # (K, M)
    ss = (s * s).sum(axis=0)
    colour = np.einsum("kcm,km->mc", rgb[:, :, pixels].astype(np.float64), s)
    colour[ok] /= ss[ok, None]

    status = np.zeros(n, dtype=np.uint8)
    status[pixels] = np.where(ok, 1, 2)
    normal = np.zeros((n, 3))
    normal[pixels[ok]] = unit[ok]
    albedo = np.zeros(n)
    albedo[pixels[ok]] = rho[ok]
    colour_albedo = np.zeros((n, 3))
    colour_albedo[pixels[ok]] = colour[ok]
    res = np.zeros(n)
    res[pixels[ok]] = residual[ok]
    lights_used = np.zeros(n, dtype=np.int64)
    lights_used[pixels] = used

    e = np.sort(residual[ok])
    count = e.size
    if count:
        median = e[count // 2] if count % 2 else (e[count // 2 - 1] + e[count // 2]) / 2
        summary = (count, int(mask.sum()), e.mean(), median, e[(95 * count + 99) // 100 - 1])
    else:
        summary = (0, int(mask.sum()), 0.0, 0.0, 0.0)
    return normal, albedo, colour_albedo, res, lights_used, status, summary


def main():
    mode, folder = sys.argv[1], sys.argv[2]
    b, rgb, lights, mask = load(folder)
    if mode == "time":
        repeats = int(sys.argv[3]) if len(sys.argv) > 3 else 10
        best = float("inf")
        for _ in range(repeats):
            start = time.perf_counter()
            recover(b, rgb, lights, mask)
            best = min(best, time.perf_counter() - start)
        print("PhotosRecovery/512x340x12 %.3f" % (best * 1000))
        return 0
    normal, albedo, colour, residual, _, status, summary = recover(b, rgb, lights, mask)
    n = b.shape[1]
    program = {
        "normal": np.fromfile(os.path.join(folder, "normals.f32"), dtype=np.float32).reshape(n, 3),
        "albedo": np.fromfile(os.path.join(folder, "albedo.f32"), dtype=np.float32),
        "colour": np.fromfile(os.path.join(folder, "colour.f32"), dtype=np.float32).reshape(n, 3),
        "residual": np.fromfile(os.path.join(folder, "residual.f32"), dtype=np.float32),
        "status": np.fromfile(os.path.join(folder, "status.u8"), dtype=np.uint8),
    }
    failures = []
    # The program keeps floats: within a few of their units.
    for name, mine in (("normal", normal), ("albedo", albedo), ("colour", colour), ("residual", residual)):
        worst = np.abs(program[name] - mine).max()
        if not worst <= 1e-6:
            failures.append("%s differs by %g" % (name, worst))
    if not np.array_equal(program["status"], status):
        failures.append("statuses differ at %d pixels" % int((program["status"] != status).sum()))
    print("peer: recovered %d of %d pixels; residual mean %.4f, median %.4f, p95 %.4f" % summary)
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
