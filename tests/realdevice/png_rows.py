#!/usr/bin/env python3
"""Compares two 8-bit RGB/RGBA PNG files (non-interlaced, as the snapshots
are written) over a band of rows, so that a test can tell whether the part
of the screen below the clock changed.

Usage: png_rows.py A.png B.png FIRST_ROW LAST_ROW
Exit 0 when the band is the same in both, 1 when it differs, 2 on a file
that is no such PNG. Prints the image size of A on standard output."""
import struct
import sys
import zlib


def rows(path, upto=None):
    """The size and the unfiltered rows of a PNG file; with upto, only the
    rows before that one (the later ones are not needed)."""
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(path + ": not a PNG file")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        raise ValueError(path + ": not an 8-bit RGB(A) non-interlaced PNG")
    bpp = 3 if colour == 2 else 4
    raw, stride, out, prev = zlib.decompress(idat), width * bpp, [], bytes(width * bpp)
    for y in range(height if upto is None else min(upto, height)):
        kind, line = raw[y * (stride + 1)], raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)]
        prev = unfilter(kind, line, prev, bpp)
        out.append(prev)
    return width, height, out


LOW, HIGH = {}, {}


def add_bytes(x, y):
    """Adds two byte strings of one length byte by byte, modulo 256, with
    whole-number arithmetic (no loop in Python: rows are long)."""
    n = len(x)
    if n not in LOW:
        LOW[n], HIGH[n] = int.from_bytes(b"\x7f" * n, "big"), int.from_bytes(b"\x80" * n, "big")
    a, b = int.from_bytes(x, "big"), int.from_bytes(y, "big")
    return (((a & LOW[n]) + (b & LOW[n])) ^ ((a ^ b) & HIGH[n])).to_bytes(n, "big")


def unfilter(kind, line, prev, bpp):
    """One row as stored (after its filter byte) back to its pixels."""
    if kind == 0:
        return bytes(line)
    if kind == 2:
        return add_bytes(line, prev)
    line = bytearray(line)
    for i in range(len(line)):
        a = line[i - bpp] if i >= bpp else 0
        b, c = prev[i], prev[i - bpp] if i >= bpp else 0
        if kind == 1:
            line[i] = (line[i] + a) & 255
        elif kind == 3:
            line[i] = (line[i] + (a + b) // 2) & 255
        elif kind == 4:
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
    return bytes(line)


def main():
    try:
        wa, ha, a = rows(sys.argv[1])
        wb, hb, b = rows(sys.argv[2])
    except (OSError, ValueError, TypeError, zlib.error, struct.error) as e:
        print(e, file=sys.stderr)
        return 2
    print("%dx%d" % (wa, ha))
    first, last = int(sys.argv[3]), int(sys.argv[4])
    return 0 if (wa, ha) == (wb, hb) and a[first:last + 1] == b[first:last + 1] else 1


if __name__ == "__main__":
    sys.exit(main())
