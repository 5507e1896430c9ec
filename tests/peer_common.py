# SPDX-License-Identifier: GPL-3.0-or-later
"""What the peer comparisons of pictures share: reading the PPM files that the
dump tools and the peers write, and saying where two pictures differ."""
import numpy as np


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    # The header is four fields, each followed by one whitespace byte.
    fields, at = [], 0
    while len(fields) < 4:
        end = at
        while data[end:end + 1] not in b" \t\r\n":
            end += 1
        fields.append(data[at:end])
        at = end + 1
    assert fields[0] == b"P6" and fields[3] == b"255", path
    w, h = int(fields[1]), int(fields[2])
    return np.frombuffer(data, dtype=np.uint8, count=w * h * 3, offset=at).reshape(h, w, 3)


def same_pictures(label, program, mine):
    """Whether the two pictures are equal pixel for pixel; says how not where they differ."""
    if program.shape != mine.shape:
        print("FAIL %s: sizes %s and %s" % (label, program.shape, mine.shape))
        return False
    differ = np.argwhere(np.any(program != mine, axis=2))
    if len(differ):
        print("FAIL %s: %d pixels differ" % (label, len(differ)))
        for y, x in differ[:5]:
            print("  (%d, %d): program %s, peer %s" % (x, y, program[y, x], mine[y, x]))
        return False
    return True


def colours_of(picture):
    return len(np.unique(picture.reshape(-1, 3), axis=0))
