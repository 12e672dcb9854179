#!/usr/bin/env python3
"""Makes the pictures of the Japanese guide (README.ja.md) from the
screenshots of an end-to-end run (scripts/e2e.sh):

    guide_screenshots.py ARTIFACTS_DIR DOCS_DIR

  guide-colors.png            the widget and the tray icon at 50, 80 and 90 ℃,
                              side by side, at twice their size
  guide-menu.png              the tray icon's menu, opened with the mouse
  guide-report-temperature.png, guide-report-hardware.png
                              the report window with each report

The pixels are the run's own; only the colour pictures are cropped, set
side by side and enlarged (each pixel as a 2 x 2 block).
"""
import glob
import os
import struct
import sys
import zlib

BACKDROP = (58, 70, 88)  # the slate behind the pictures made of parts
ICON_BACKGROUNDS = ((28, 30, 38), (196, 110, 20), (176, 42, 42))  # cool, warm, hot
GAP = 12
SCALE = 2


def read_bmp(path):
    """Rows of (r, g, b) tuples from the 32-bit BMP files the run saves."""
    with open(path, "rb") as f:
        data = f.read()
    pixels_at = struct.unpack_from("<I", data, 10)[0]
    width, height = struct.unpack_from("<ii", data, 18)
    if struct.unpack_from("<H", data, 28)[0] != 32:
        sys.exit("%s: not a 32-bit bitmap" % path)
    rows = []
    for y in range(abs(height)):
        at = pixels_at + 4 * width * y
        rows.append([(data[i + 2], data[i + 1], data[i]) for i in range(at, at + 4 * width, 4)])
    return rows if height < 0 else rows[::-1]


def write_png(path, rows):
    raw = b"".join(b"\0" + bytes(v for pixel in row for v in pixel) for row in rows)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    header = struct.pack(">IIBBBBB", len(rows[0]), len(rows), 8, 2, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
                chunk(b"IEND", b""))


def one(artifacts, pattern):
    found = sorted(glob.glob(os.path.join(artifacts, pattern)))
    if not found:
        sys.exit("no screenshot %s in %s (run scripts/e2e.sh first)" % (pattern, artifacts))
    return read_bmp(found[0])


def crop(rows, left, top, right, bottom):
    return [row[left:right] for row in rows[top:bottom]]


def enlarge(rows):
    return [[pixel for pixel in row for _ in range(SCALE)] for row in rows for _ in range(SCALE)]


def tray_icon(rows):
    """The icon of a tray screenshot: the box of its background colour."""
    points = [(x, y) for y, row in enumerate(rows) for x, pixel in enumerate(row) if pixel in ICON_BACKGROUNDS]
    if not points:
        sys.exit("a tray screenshot without the icon")
    xs, ys = [p[0] for p in points], [p[1] for p in points]
    return crop(rows, min(xs), min(ys), max(xs) + 1, max(ys) + 1)


def compose(columns):
    """Columns of pictures, each column's pictures stacked, on the backdrop."""
    width = GAP + sum(max(len(p[0]) for p in column) + GAP for column in columns)
    height = GAP + max(sum(len(p) + GAP for p in column) for column in columns)
    canvas = [[BACKDROP] * width for _ in range(height)]
    x = GAP
    for column in columns:
        y = GAP
        for picture in column:
            for dy, row in enumerate(picture):
                canvas[y + dy][x:x + len(row)] = row
            y += len(picture) + GAP
        x += max(len(p[0]) for p in column) + GAP
    return canvas


def main(artifacts, docs):
    os.makedirs(docs, exist_ok=True)
    display = "DisplayE2e.GpuLineAndTrayIconFollowTheTemperature-"
    columns = [[enlarge(one(artifacts, display + "widget-%d.bmp" % t)),
                enlarge(tray_icon(one(artifacts, display + "tray-%d.bmp" % t)))] for t in (50, 80, 90)]
    write_png(os.path.join(docs, "guide-colors.png"), compose(columns))
    write_png(os.path.join(docs, "guide-menu.png"), one(artifacts, "PackageE2e.*-tray-and-menu.bmp"))
    for report in ("temperature", "hardware"):
        write_png(os.path.join(docs, "guide-report-%s.png" % report), one(artifacts, "ReportsE2e.*-report-%s.bmp" % report))


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
