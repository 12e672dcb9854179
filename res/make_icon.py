#!/usr/bin/env python3
"""Draws the application icon: a thermometer on a dark rounded square.

Writes one .ico with 32-bit images of 16, 24, 32, 48, 64, 128 and 256 pixels,
each drawn from the same shapes with 4 x 4 supersampling, so nothing but this
script is needed to make it.

The images up to 48 pixels, the ones the system loads for windows, menus and
the taskbar at the usual scales, are stored as uncompressed bitmaps, which
every icon reader takes. The larger ones are stored as PNG, which Windows
reads in icons since Vista: as bitmaps they would be 355 KB of the program's
size (the 256-pixel one alone 270 KB), as PNG they are about 5 KB, with the
same pixels.
"""
import math
import struct
import sys
import zlib

SIZES = (16, 24, 32, 48, 64, 128, 256)
SAMPLES = 4
# Sizes above this are stored as PNG.
LARGEST_BITMAP = 48

SLATE = (28, 30, 38)
GLASS = (235, 238, 245)
HOT = (255, 120, 110)


def rounded_square(x, y, r):
    """Signed distance to a square of side 1 with corner radius r."""
    qx = abs(x - 0.5) - (0.5 - r)
    qy = abs(y - 0.5) - (0.5 - r)
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - r


def capsule(x, y, cx, top, bottom, r):
    """Signed distance to a vertical capsule from top to bottom."""
    py = min(max(y, top), bottom)
    return math.hypot(x - cx, y - py) - r


def thermometer(x, y):
    """Colour of the thermometer at (x, y), or None outside it."""
    bulb = math.hypot(x - 0.5, y - 0.72) - 0.15
    tube = capsule(x, y, 0.5, 0.18, 0.70, 0.085)
    glass = min(bulb, tube)
    if glass > 0:
        return None
    inner_bulb = math.hypot(x - 0.5, y - 0.72) - 0.10
    inner_tube = capsule(x, y, 0.5, 0.38, 0.70, 0.04)
    if min(inner_bulb, inner_tube) <= 0:
        return HOT
    return GLASS


def pixel(x, y):
    """RGBA of one sample point in unit coordinates."""
    if rounded_square(x, y, 0.18) > 0:
        return (0, 0, 0, 0)
    colour = thermometer(x, y) or SLATE
    return colour + (255,)


def draw(size):
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            acc = [0, 0, 0, 0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = (px + (sx + 0.5) / SAMPLES) / size
                    y = (py + (sy + 0.5) / SAMPLES) / size
                    r, g, b, a = pixel(x, y)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            n = SAMPLES * SAMPLES
            alpha = acc[3] / n
            if acc[3]:
                rgb = [round(c / acc[3]) for c in acc[:3]]
            else:
                rgb = [0, 0, 0]
            row.append((rgb[0], rgb[1], rgb[2], round(alpha)))
        rows.append(row)
    return rows


def dib(rows):
    """BITMAPINFOHEADER, bottom-up BGRA pixels and an all-zero AND mask."""
    size = len(rows)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = bytearray()
    for row in reversed(rows):
        for r, g, b, a in row:
            pixels += bytes((b, g, r, a))
    mask_stride = ((size + 31) // 32) * 4
    mask = bytes(mask_stride * size)
    return header + bytes(pixels) + mask


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def filtered(kind, line, prior):
    """One PNG scanline under filter `kind` (0 to 4), 4 bytes per pixel."""
    out = bytearray((kind,))
    for i, x in enumerate(line):
        a = line[i - 4] if i >= 4 else 0
        b = prior[i]
        c = prior[i - 4] if i >= 4 else 0
        predictor = (0, a, b, (a + b) // 2, paeth(a, b, c))[kind]
        out.append((x - predictor) & 0xFF)
    return out


def png(rows):
    """An 8-bit RGBA PNG, its scanlines all under the one filter that
    compresses best (for flat shapes like these, usually none)."""
    size = len(rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    lines = [bytes(v for pixel in row for v in pixel) for row in rows]
    priors = [bytes(size * 4)] + lines[:-1]
    idat = min((zlib.compress(b"".join(filtered(k, line, prior) for line, prior in zip(lines, priors)), 9)
                for k in range(5)), key=len)
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", idat) + chunk(b"IEND", b"")


def image(size):
    rows = draw(size)
    return png(rows) if size > LARGEST_BITMAP else dib(rows)


def main(path):
    images = [image(s) for s in SIZES]
    out = bytearray(struct.pack("<HHH", 0, 1, len(SIZES)))
    offset = 6 + 16 * len(SIZES)
    for size, data in zip(SIZES, images):
        dim = 0 if size >= 256 else size
        out += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    for data in images:
        out += data
    with open(path, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main(sys.argv[1])
