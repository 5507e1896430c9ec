#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Slopes into heights as a numpy or scipy user would write it.

Frankot-Chellappa: the nearest integrable field in the Fourier basis of the
whole grid, taken as periodic, by numpy.fft (one thread) or scipy.fft (one
thread, or workers=-1 for every core). The least squares over every pair of
neighbours with the natural boundary: the normal equations L z = b, b from
each pair's step (the mean of the two slopes, the chord of their arc where one
is steep, blended between), solved by scipy.fft's two-dimensional DCT.

    peer_integrate.py check DUMP          the program's Frankot-Chellappa heights
                                          of the dump's slopes against numpy's
                                          (exit 1 when they differ)
    peer_integrate.py check-scipy DIR     each DIR/SIDE.bin of velinora_bench_integrate
                                          --dump: the program's fft and dct heights
                                          against scipy's (exit 1 when they differ)
    peer_integrate.py time [REPEATS [DIR]]  best time per side (256, 1024, 2048), in ms,
                                          on the dumped slopes or, without DIR, on
                                          slopes of its own; numpy alone where
                                          PEER_NUMPY_ONLY is set
"""
import os
import sys
import time

import numpy as np

try:
    import scipy.fft
except ImportError:
    scipy = None
if os.environ.get("PEER_NUMPY_ONLY"):
    scipy = None

SIDES = (256, 1024, 2048)
GENTLE, STEEP = 3.0, 6.0  # slopes between which a step goes from the mean to the chord


def frankot_chellappa(dzdx, dzdy, pitch, fft=np.fft, **options):
    rows, columns = dzdx.shape
    gx, gy = fft.rfft2(dzdx, **options), fft.rfft2(dzdy, **options)
    mx, my = multipliers(rows, columns, pitch)
    gx *= mx
    gy *= my
    gx += gy
    return fft.irfft2(gx, s=(rows, columns), **options)


_multipliers = {}


def multipliers(rows, columns, pitch):
    """-i w / |w|^2 per frequency, made once per size as the program keeps its plans."""
    key = (rows, columns, pitch)
    if key not in _multipliers:
        wx = 2 * np.pi * np.fft.rfftfreq(columns, d=pitch)
        wy = 2 * np.pi * np.fft.fftfreq(rows, d=pitch)
        denominator = wx[np.newaxis, :] ** 2 + wy[:, np.newaxis] ** 2
        denominator[0, 0] = 1
        # A real field has no derivative at a Nyquist frequency.
        ux, uy = wx.copy(), wy.copy()
        if columns % 2 == 0:
            ux[-1] = 0
        if rows % 2 == 0:
            uy[rows // 2] = 0
        mx = -1j * ux[np.newaxis, :] / denominator
        my = -1j * uy[:, np.newaxis] / denominator
        mx[0, 0] = my[0, 0] = 0
        _multipliers.clear()
        _multipliers[key] = (mx, my)
    return _multipliers[key]


def steps(s, t, half):
    """The height step between neighbours of slopes s and t."""
    mean = half * (s + t)
    steepest = np.maximum(np.abs(s), np.abs(t))
    steep = steepest > GENTLE
    if not steep.any():
        return mean
    chord = 2 * half * np.tan(0.5 * (np.arctan(s) + np.arctan(t)))
    blended = mean + (steepest - GENTLE) / (STEEP - GENTLE) * (chord - mean)
    return np.where(steep, np.where(steepest >= STEEP, chord, blended), mean)


def least_squares_dct(dzdx, dzdy, pitch, workers=1):
    rows, columns = dzdx.shape
    across = steps(dzdx[:, :-1], dzdx[:, 1:], 0.5 * pitch)
    down = steps(dzdy[:-1, :], dzdy[1:, :], 0.5 * pitch)
    b = np.zeros((rows, columns))
    b[:, 1:] += across
    b[:, :-1] -= across
    b[1:, :] += down
    b[:-1, :] -= down
    spectrum = scipy.fft.dctn(b, type=2, norm="ortho", workers=workers)
    spectrum *= inverse_eigenvalues(rows, columns)
    return scipy.fft.idctn(spectrum, type=2, norm="ortho", workers=workers, overwrite_x=True)


_inverses = {}


def inverse_eigenvalues(rows, columns):
    """The orthonormal DCT-II makes the Laplacian of a path of n pixels with
    the natural boundary its eigenvalues 2 - 2 cos(pi k / n); 0 for the
    constant, which the heights leave free."""
    if (rows, columns) not in _inverses:
        eigen = (2 - 2 * np.cos(np.pi * np.arange(rows) / rows))[:, np.newaxis] \
            + (2 - 2 * np.cos(np.pi * np.arange(columns) / columns))[np.newaxis, :]
        eigen[0, 0] = 1
        inverse = 1 / eigen
        inverse[0, 0] = 0
        _inverses.clear()
        _inverses[(rows, columns)] = inverse
    return _inverses[(rows, columns)]


def transforms_only(method, dzdx, dzdy, workers):
    """The transforms of a method alone, none of its pointwise work."""
    rows, columns = dzdx.shape
    if method == "fft":
        gx, _ = scipy.fft.rfft2(dzdx, workers=workers), scipy.fft.rfft2(dzdy, workers=workers)
        return scipy.fft.irfft2(gx, s=(rows, columns), workers=workers, overwrite_x=True)
    spectrum = scipy.fft.dctn(dzdx, type=2, norm="ortho", workers=workers)
    return scipy.fft.idctn(spectrum, type=2, norm="ortho", workers=workers, overwrite_x=True)


def lowest_at_zero(z):
    z -= z.min()
    return z


def read(path, arrays):
    raw = open(path, "rb").read()
    columns, rows = np.frombuffer(raw, dtype="<i4", count=2)
    pitch = np.frombuffer(raw, dtype="<f8", count=1, offset=8)[0]
    return pitch, np.frombuffer(raw, dtype="<f8", offset=16).reshape(arrays, rows, columns)


def differs(title, program, peer, tolerance):
    difference = program - peer
    difference -= difference.mean()
    spread = peer.max() - peer.min()
    worst = np.abs(difference).max()
    print("%s %d x %d: heights over %.6g, largest difference %.3g (%.3g of the range)"
          % (title, peer.shape[1], peer.shape[0], spread, worst, worst / spread))
    return not (spread > 0 and worst <= tolerance * spread + 1e-15)


def check(path):
    pitch, (dzdx, dzdy, program) = read(path, 3)
    return 1 if differs("numpy fft", program, lowest_at_zero(frankot_chellappa(dzdx, dzdy, pitch)), 1e-12) else 0


def check_scipy(folder):
    failed = False
    for side in SIDES:
        pitch, (dzdx, dzdy, fft, dct) = read(os.path.join(folder, "%d.bin" % side), 4)
        peer_fft = lowest_at_zero(frankot_chellappa(dzdx, dzdy, pitch, scipy.fft, workers=-1))
        peer_dct = lowest_at_zero(least_squares_dct(dzdx, dzdy, pitch, workers=-1))
        failed = differs("scipy fft", fft, peer_fft, 1e-11) or failed
        failed = differs("scipy dct", dct, peer_dct, 1e-11) or failed
    return 1 if failed else 0


def best_ms(function, repeats):
    best = float("inf")
    for _ in range(repeats):
        start = time.perf_counter()
        function()
        best = min(best, time.perf_counter() - start)
    return best * 1e3


def own_slopes(side):
    pitch = 1.0 / side
    x = (np.arange(side) + 0.5) * pitch - 0.5
    xx, yy = np.meshgrid(x, x)
    return pitch, np.sin(7 * xx) * np.cos(3 * yy), np.exp(-4 * xx * xx) * yy


def timing(repeats, folder):
    for side in SIDES:
        if folder:
            pitch, (dzdx, dzdy, _, _) = read(os.path.join(folder, "%d.bin" % side), 4)
        else:
            pitch, dzdx, dzdy = own_slopes(side)
        runs = [("Integrate/fft/%d" % side, lambda: lowest_at_zero(frankot_chellappa(dzdx, dzdy, pitch)))]
        if scipy:
            for suffix, workers in (("", 1), ("/threads", -1)):
                runs += [
                    ("Integrate/fft/%d%s scipy" % (side, suffix),
                     lambda w=workers: lowest_at_zero(frankot_chellappa(dzdx, dzdy, pitch, scipy.fft, workers=w))),
                    ("Integrate/dct/%d%s scipy" % (side, suffix),
                     lambda w=workers: lowest_at_zero(least_squares_dct(dzdx, dzdy, pitch, workers=w))),
                ]
                runs += [("Integrate/%s/%d%s scipy-transforms" % (method, side, suffix),
                          lambda m=method, w=workers: transforms_only(m, dzdx, dzdy, w)) for method in ("fft", "dct")]
        for name, function in runs:
            print("%s %.3f" % (name, best_ms(function, repeats)), flush=True)


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "check":
        sys.exit(check(sys.argv[2]))
    if len(sys.argv) == 3 and sys.argv[1] == "check-scipy" and scipy:
        sys.exit(check_scipy(sys.argv[2]))
    if 2 <= len(sys.argv) <= 4 and sys.argv[1] == "time":
        timing(int(sys.argv[2]) if len(sys.argv) > 2 else 30, sys.argv[3] if len(sys.argv) == 4 else None)
        sys.exit(0)
    print(__doc__, file=sys.stderr)
    sys.exit(2)
