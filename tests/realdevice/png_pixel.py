#!/usr/bin/env python3
"""Prints the colours of pixels of 8-bit RGB/RGBA PNG files (as the
snapshots are written), one RRGGBB a line in the order asked, so that a test
can tell what a part of the window shows. Several files in one run spare a
start of Python per file.

Usage: png_pixel.py FILE X,Y [X,Y ...] [FILE X,Y [X,Y ...] ...]
Exit 2 on a file that is no such PNG or a point outside it."""
import os
import re
import struct
import sys
import zlib

READER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "png_rows.py")


def load_rows():
    # png_rows.py runs its comparison only as a program; take its reader.
    source = open(READER).read()
    scope = {"__name__": "png_rows_lib"}
    exec(compile(source, READER, "exec"), scope)
    return scope["rows"]


POINT = re.compile(r"^[0-9]+,[0-9]+$")


def main():
    rows = load_rows()
    asked = []  # (file, [(x, y), ...]) in the order given
    for arg in sys.argv[1:]:
        if POINT.match(arg) and asked:
            asked[-1][1].append(tuple(int(v) for v in arg.split(",")))
        else:
            asked.append((arg, []))
    for path, points in asked:
        try:
            width, height, data = rows(path, max((y for _, y in points), default=-1) + 1)
        except (OSError, ValueError, TypeError, zlib.error, struct.error) as e:
            print(e, file=sys.stderr)
            return 2
        for x, y in points:
            if not (0 <= x < width and 0 <= y < height):
                print("%d,%d lies outside %dx%d" % (x, y, width, height), file=sys.stderr)
                return 2
            bpp = 3 if len(data) == 0 else len(data[0]) // width
            r, g, b = data[y][x * bpp:x * bpp + 3]
            print("%02X%02X%02X" % (r, g, b))
    return 0


sys.exit(main())
