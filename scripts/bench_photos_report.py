#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Photometric stereo on twelve 512 x 340 colour photographs: one thread
against its aim, spread over the cores, and against the numpy peer.

    bench_photos_report.py PROGRAM.json PEER_PHOTOS.txt
"""
import sys

from bench_common import median_ms, peer_times

AIM_MS, AIM_RATIO = 20.0, 20.0


def main(program_path, peer_path):
    times = median_ms(program_path)
    peer = peer_times(peer_path)
    one = times.get("PhotosRecovery/512x340x12")
    spread = times.get("PhotosRecoveryThreads/512x340x12")
    peer_ms = peer.get("PhotosRecovery/512x340x12")
    print("Photometric stereo on photographs, twelve 512 x 340 in colour (median ms):")
    if one is None:
        return
    line = "  one thread %7.3f ms (at most %g ms)" % (one, AIM_MS)
    if spread is not None:
        line += ", spread %7.3f ms (%.1fx)" % (spread, one / spread)
    if peer_ms:
        line += "; numpy peer %.1f ms, %.1fx faster (at least %gx)" % (peer_ms, peer_ms / one, AIM_RATIO)
    print(line)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
