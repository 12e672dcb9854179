#!/usr/bin/env python3
"""Draws the application icon: a thermometer on a dark rounded square.

Writes one .ico with 32-bit images of 16, 24, 32, 48, 64, 128 and 256 pixels,
each drawn from the same shapes with 4 x 4 supersampling, so nothing but this
script is needed to make it.
"""
import math
import struct
import sys

SIZES = (16, 24, 32, 48, 64, 128, 256)
SAMPLES = 4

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


def dib(size):
    """BITMAPINFOHEADER, bottom-up BGRA pixels and an all-zero AND mask."""
    rows = draw(size)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = bytearray()
    for row in reversed(rows):
        for r, g, b, a in row:
            pixels += bytes((b, g, r, a))
    mask_stride = ((size + 31) // 32) * 4
    mask = bytes(mask_stride * size)
    return header + bytes(pixels) + mask


def main(path):
    images = [dib(s) for s in SIZES]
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
