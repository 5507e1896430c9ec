#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Photometric stereo on the 256 x 256 sphere: one thread against its aims,
spread over the cores, and the matte recovery against the numpy peer; the
images of the sphere at 2048 with noise and grey levels, on one thread and
spread.

    bench_stereo_report.py PROGRAM.json PEER_STEREO.txt
"""
import sys

from bench_common import median_ms, peer_times

AIMS = {"matte": 2.0, "glossy": 40.0, "rocky": 40.0}


def main(program_path, peer_path):
    times = median_ms(program_path)
    peer = peer_times(peer_path)
    print("Photometric stereo, the 256 x 256 sphere (median ms):")
    for model in ("matte", "glossy", "rocky"):
        one = times.get("PhotometricStereo/%s/256" % model)
        spread = times.get("PhotometricStereoThreads/%s/256" % model)
        if one is None:
            continue
        line = "  %-7s one thread %7.3f ms (at most %g ms)" % (model, one, AIMS[model])
        if spread is not None:
            line += ", spread %7.3f ms (%.1fx)" % (spread, one / spread)
        peer_ms = peer.get("PhotometricStereo/%s/256" % model)
        if peer_ms:
            line += "; numpy peer %.3f ms, %.1fx faster" % (peer_ms, peer_ms / one)
        print(line)
    one = times.get("StereoImagesNoise/2048")
    spread = times.get("StereoImagesNoiseThreads/2048")
    if one is not None and spread is not None:
        print("  images at 2048 with noise and grey levels: one thread %.1f ms, spread %.1f ms (%.1fx)"
              % (one, spread, one / spread))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
