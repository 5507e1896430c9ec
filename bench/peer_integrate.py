#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Frankot-Chellappa as a numpy user would write it: numpy.fft on the whole
grid, the nearest integrable field in the Fourier basis of the rectangle
taken as periodic.

    peer_integrate.py check DUMP       the program's heights of the dump's slopes
                                       against the peer's (exit 1 when they differ)
    peer_integrate.py time [repeats]   best time per side (256, 1024, 2048), in ms
"""
import sys
import time

import numpy as np


def frankot_chellappa(dzdx, dzdy, pitch):
    rows, columns = dzdx.shape
    gx, gy = np.fft.rfft2(dzdx), np.fft.rfft2(dzdy)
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
    z = -1j * (ux[np.newaxis, :] * gx + uy[:, np.newaxis] * gy) / denominator
    z[0, 0] = 0
    return np.fft.irfft2(z, s=(rows, columns))


def check(path):
    raw = open(path, "rb").read()
    columns, rows = np.frombuffer(raw, dtype="<i4", count=2)
    pitch = np.frombuffer(raw, dtype="<f8", count=1, offset=8)[0]
    arrays = np.frombuffer(raw, dtype="<f8", offset=16).reshape(3, rows, columns)
    dzdx, dzdy, program = arrays
    peer = frankot_chellappa(dzdx, dzdy, pitch)
    peer -= peer.min()
    difference = program - peer
    difference -= difference.mean()
    spread = peer.max() - peer.min()
    worst = np.abs(difference).max()
    print("%d x %d: heights over %.6g, largest difference %.3g (%.3g of the range)"
          % (columns, rows, spread, worst, worst / spread))
    return 0 if spread > 0 and worst <= 1e-12 * spread + 1e-15 else 1


def best_ms(function, repeats):
    best = float("inf")
    for _ in range(repeats):
        start = time.perf_counter()
        function()
        best = min(best, time.perf_counter() - start)
    return best * 1e3


def timing(repeats):
    for side in (256, 1024, 2048):
        pitch = 1.0 / side
        x = (np.arange(side) + 0.5) * pitch - 0.5
        xx, yy = np.meshgrid(x, x)
        dzdx, dzdy = np.sin(7 * xx) * np.cos(3 * yy), np.exp(-4 * xx * xx) * yy
        print("Integrate/fft/%d %.3f" % (side, best_ms(lambda: frankot_chellappa(dzdx, dzdy, pitch), repeats)))


if __name__ == "__main__":
    if len(sys.argv) >= 3 and sys.argv[1] == "check":
        sys.exit(check(sys.argv[2]))
    if len(sys.argv) >= 2 and sys.argv[1] == "time":
        timing(int(sys.argv[2]) if len(sys.argv) > 2 else 30)
        sys.exit(0)
    print(__doc__, file=sys.stderr)
    sys.exit(2)
