#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Photometric stereo on the 256 x 256 sphere: one thread against its aims,
spread over the cores, and the matte recovery against the numpy peer.

    bench_stereo_report.py PROGRAM.json PEER_STEREO.txt
"""
import json
import sys

AIMS = {"matte": 2.0, "glossy": 40.0, "rocky": 40.0}


def medians(path):
    with open(path) as f:
        runs = json.load(f)["benchmarks"]
    return {r["run_name"]: r["real_time"] if "real_time" in r["run_name"] else r["cpu_time"]
            for r in runs if r.get("aggregate_name") == "median"}


def main(program_path, peer_path):
    times = medians(program_path)
    peer = {}
    with open(peer_path) as f:
        for line in f:
            name, value = line.split()
            peer[name] = float(value)
    print("Photometric stereo, the 256 x 256 sphere (median ms):")
    for model in ("matte", "glossy", "rocky"):
        one = times.get("PhotometricStereo/%s/256" % model)
        spread = times.get("PhotometricStereoThreads/%s/256/real_time" % model)
        if one is None:
            continue
        line = "  %-7s one thread %7.3f ms (at most %g ms)" % (model, one, AIMS[model])
        if spread is not None:
            line += ", spread %7.3f ms (%.1fx)" % (spread, one / spread)
        peer_ms = peer.get("PhotometricStereo/%s/256" % model)
        if peer_ms:
            line += "; numpy peer %.3f ms, %.1fx faster" % (peer_ms, peer_ms / one)
        print(line)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
