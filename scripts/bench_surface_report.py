#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The surface images beside the map: per pixel against RenderMap/* in the
same run, and against the numpy peer.

    bench_surface_report.py PROGRAM.json PEER_SURFACE.txt
"""
import sys

from bench_common import median_ms, peer_times

MAP_PIXELS = 297 * 297
SURFACE_PIXELS = 512 * 512


def main(program_path, peer_path):
    times = median_ms(program_path)
    peer = peer_times(peer_path)
    print("Surface images, 512 x 512, one thread (median ms; ns per pixel; per pixel over RenderMap/*):")
    for label, prefix, shape in (("sphere", "RenderSurface/", "sphere"), ("hills", "RenderSurfaceHills/", "hills")):
        for model in ("matte", "glossy", "rocky"):
            surface = times.get(prefix + model)
            map_time = times.get("RenderMap/" + model)
            if surface is None or map_time is None:
                continue
            per_pixel = surface * 1e6 / SURFACE_PIXELS
            map_per_pixel = map_time * 1e6 / MAP_PIXELS
            peer_ms = peer.get(shape + " " + model)
            faster = " peer %.1f ms, %.1fx faster" % (peer_ms, peer_ms / surface) if peer_ms else ""
            print("  %-7s %-7s %7.3f ms %6.2f ns/pixel  %.2fx the map's %.2f ns;%s"
                  % (label, model, surface, per_pixel, per_pixel / map_per_pixel, map_per_pixel, faster))
    cast = times.get("CastShadows/512")
    if cast is not None:
        peer_ms = peer.get("cast-shadows")
        faster = ", peer %.1f ms, %.1fx faster" % (peer_ms, peer_ms / cast) if peer_ms else ""
        print("  CastShadows/512 %.3f ms (at most 15 ms)%s" % (cast, faster))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
