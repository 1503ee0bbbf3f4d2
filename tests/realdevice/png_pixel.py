#!/usr/bin/env python3
"""Prints the colours of pixels of an 8-bit RGB/RGBA PNG file (as the
snapshots are written), one RRGGBB a line, so that a test can tell what a
part of the window shows.

Usage: png_pixel.py FILE X,Y [X,Y ...]
Exit 2 on a file that is no such PNG or a point outside it."""
import os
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


def main():
    rows = load_rows()
    try:
        width, height, data = rows(sys.argv[1])
    except (OSError, ValueError, TypeError, zlib.error, struct.error) as e:
        print(e, file=sys.stderr)
        return 2
    bpp = len(data[0]) // width
    for point in sys.argv[2:]:
        x, y = (int(v) for v in point.split(","))
        if not (0 <= x < width and 0 <= y < height):
            print("%s lies outside %dx%d" % (point, width, height), file=sys.stderr)
            return 2
        r, g, b = data[y][x * bpp:x * bpp + 3]
        print("%02X%02X%02X" % (r, g, b))
    return 0


sys.exit(main())
