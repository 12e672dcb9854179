#!/usr/bin/env python3
"""The application icon's images, decoded as an icon reader would, against
the drawing they are made from.

    icon_images_test.py [ICON]

ICON is the .ico the Windows build made; without it the icon is made afresh
in a temporary directory. The decoders here share only the Paeth predictor
with the writer in res/make_icon.py, which is held against values worked
out by hand: a bitmap stored upside down, a PNG filter computed wrongly or a
directory entry pointing at the wrong bytes all show up as pixels that
differ from the drawing.
"""
import os
import struct
import sys
import tempfile
import unittest
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))), "res"))
import make_icon  # noqa: E402  (found through the path above)

ICON_PATH = None


# ---- decoders ----------------------------------------------------------------

def read_directory(data):
    """(width, height, bit count, bytes, offset) of every entry; 0 stands for 256."""
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    if (reserved, kind) != (0, 1):
        raise ValueError("not an icon file")
    entries = []
    for i in range(count):
        width, height, colours, _, planes, bits, length, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
        if colours != 0 or planes != 1:
            raise ValueError("entry %d: %d colours, %d planes" % (i, colours, planes))
        entries.append((width or 256, height or 256, bits, length, offset))
    return entries


def decode_bitmap(blob, size):
    """A 32-bit DIB with its AND mask: rows of (r, g, b, a), top row first."""
    header_size, width, height, planes, bits, compression = struct.unpack_from("<IiiHHI", blob, 0)
    if (header_size, width, height, planes, bits, compression) != (40, size, 2 * size, 1, 32, 0):
        raise ValueError("unexpected bitmap header")
    stride = size * 4
    mask_stride = ((size + 31) // 32) * 4
    if len(blob) != 40 + stride * size + mask_stride * size:
        raise ValueError("bitmap of %d bytes" % len(blob))
    mask = blob[40 + stride * size:]
    if any(mask):
        raise ValueError("the AND mask hides pixels")
    rows = []
    for y in range(size - 1, -1, -1):  # stored bottom-up
        line = blob[40 + y * stride:40 + (y + 1) * stride]
        rows.append([(line[x + 2], line[x + 1], line[x], line[x + 3]) for x in range(0, stride, 4)])
    return rows


def unfilter(kind, line, prior):
    out = bytearray(len(line))
    for i, x in enumerate(line):
        a = out[i - 4] if i >= 4 else 0
        b = prior[i]
        c = prior[i - 4] if i >= 4 else 0
        if kind == 0:
            predictor = 0
        elif kind == 1:
            predictor = a
        elif kind == 2:
            predictor = b
        elif kind == 3:
            predictor = (a + b) // 2
        elif kind == 4:
            predictor = make_icon.paeth(a, b, c)
        else:
            raise ValueError("filter type %d" % kind)
        out[i] = (x + predictor) & 0xFF
    return bytes(out)


def decode_png(blob, size):
    """An 8-bit RGBA, non-interlaced PNG: rows of (r, g, b, a)."""
    if blob[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("no PNG signature")
    at, idat, header, ended = 8, b"", None, False
    while at < len(blob):
        length, kind = struct.unpack_from(">I4s", blob, at)
        body = blob[at + 8:at + 8 + length]
        (crc,) = struct.unpack_from(">I", blob, at + 8 + length)
        if zlib.crc32(kind + body) != crc:
            raise ValueError("bad CRC in %r" % kind)
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            ended = True
        at += 12 + length
    if header != (size, size, 8, 6, 0, 0, 0) or not ended:
        raise ValueError("header %r, IEND %s" % (header, ended))
    raw = zlib.decompress(idat)
    stride = size * 4
    if len(raw) != size * (stride + 1):
        raise ValueError("%d bytes of scanlines" % len(raw))
    rows, prior = [], bytes(stride)
    for y in range(size):
        start = y * (stride + 1)
        line = unfilter(raw[start], raw[start + 1:start + 1 + stride], prior)
        rows.append([tuple(line[x:x + 4]) for x in range(0, stride, 4)])
        prior = line
    return rows


def decode(blob, size):
    return decode_png(blob, size) if blob[:4] == b"\x89PNG" else decode_bitmap(blob, size)


def first_difference(rows, expected):
    """Where two images first differ, as text; None when they are the same.
    (assertEqual's own diff of two 65,536-pixel images would take minutes.)"""
    if len(rows) != len(expected):
        return "%d rows instead of %d" % (len(rows), len(expected))
    for y, (row, want) in enumerate(zip(rows, expected)):
        if len(row) != len(want):
            return "row %d: %d pixels instead of %d" % (y, len(row), len(want))
        for x, (got, pixel) in enumerate(zip(row, want)):
            if got != pixel:
                return "pixel (%d, %d) is %r, drawn %r" % (x, y, got, pixel)
    return None


# ---- tests ---------------------------------------------------------------------

class IconImages(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if ICON_PATH:
            with open(ICON_PATH, "rb") as f:
                cls.data = f.read()
            return
        with tempfile.TemporaryDirectory() as directory:
            path = os.path.join(directory, "ondravel.ico")
            make_icon.main(path)
            with open(path, "rb") as f:
                cls.data = f.read()

    def test_directory_lists_every_size_once_within_the_file(self):
        entries = read_directory(self.data)
        self.assertEqual([(w, h, bits) for w, h, bits, _, _ in entries],
                         [(s, s, 32) for s in make_icon.SIZES])
        spans = sorted((offset, offset + length) for _, _, _, length, offset in entries)
        self.assertGreaterEqual(spans[0][0], 6 + 16 * len(entries))
        for (_, end), (start, _) in zip(spans, spans[1:]):
            self.assertLessEqual(end, start, "images overlap")
        self.assertLessEqual(spans[-1][1], len(self.data))

    def test_every_image_decodes_to_the_drawing(self):
        for width, _, _, length, offset in read_directory(self.data):
            with self.subTest(size=width):
                blob = self.data[offset:offset + length]
                self.assertIsNone(first_difference(decode(blob, width), make_icon.draw(width)))

    def test_small_images_stay_bitmaps_and_large_ones_are_png(self):
        # The sizes the system loads at the usual scales stay in the format
        # every reader takes; the large ones carry the saving.
        for width, _, _, length, offset in read_directory(self.data):
            with self.subTest(size=width):
                is_png = self.data[offset:offset + 4] == b"\x89PNG"
                self.assertEqual(is_png, width > make_icon.LARGEST_BITMAP)


class PngFilters(unittest.TestCase):
    def test_paeth_predicts_the_neighbour_nearest_to_a_plus_b_minus_c(self):
        # (left a, above b, upper left c) -> prediction; ties go to a, then b.
        cases = (((10, 20, 15), 15), ((1, 2, 3), 1), ((5, 5, 5), 5), ((100, 50, 0), 100), ((50, 100, 0), 100),
                 ((0, 10, 20), 0), ((20, 0, 10), 10), ((200, 3, 100), 100), ((3, 200, 100), 100),
                 ((0, 255, 0), 255), ((255, 0, 0), 255), ((0, 0, 255), 0), ((10, 30, 20), 20),
                 ((0, 30, 20), 0), ((0, 30, 10), 30))
        for (a, b, c), predicted in cases:
            with self.subTest(a=a, b=b, c=c):
                self.assertEqual(make_icon.paeth(a, b, c), predicted)

    # The writer keeps whichever filter compresses best, so a filter the
    # current drawing never picks may be picked after a change to it.
    def test_every_filter_type_decodes_back(self):
        rows = [[((x * 37 + y * 11) & 0xFF, (x * y) & 0xFF, (255 - x * 9) & 0xFF, (y * 53) & 0xFF)
                 for x in range(7)] for y in range(5)]
        lines = [bytes(v for pixel in row for v in pixel) for row in rows]
        for kind in range(5):
            with self.subTest(filter=kind):
                prior_in, prior_out = bytes(len(lines[0])), bytes(len(lines[0]))
                for line in lines:
                    stored = make_icon.filtered(kind, line, prior_in)
                    self.assertEqual(stored[0], kind)
                    decoded = unfilter(stored[0], stored[1:], prior_out)
                    self.assertEqual(decoded, line)
                    prior_in, prior_out = line, decoded


if __name__ == "__main__":
    if len(sys.argv) > 1 and not sys.argv[1].startswith("-"):
        ICON_PATH = sys.argv.pop(1)
    unittest.main(verbosity=2)
