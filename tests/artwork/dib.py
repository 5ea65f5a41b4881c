"""A reader of the bitmap files the artwork generator writes, kept apart from
the generator so the tests judge its output by the file format alone."""

import struct


class Dib:
    def __init__(self, path):
        with open(path, "rb") as f:
            data = f.read()
        self.data = data
        magic, size, _, _, offset = struct.unpack_from("<2sIHHI", data, 0)
        if magic != b"BM":
            raise ValueError(f"{path}: not a bitmap file")
        self.file_size = size
        (self.header_size, self.width, height, self.planes, self.bits,
         self.compression, self.image_size, _, _, self.colours_used,
         self.colours_important) = struct.unpack_from("<IiiHHIIiiII", data, 14)
        self.height = abs(height)
        self.bottom_up = height > 0
        table = 14 + self.header_size
        count = self.colours_used or ((1 << self.bits) if self.bits <= 8 else 0)
        self.palette = [tuple(data[table + 4 * i + 2 - k] for k in range(3)) for i in range(count)]
        self.pixel_offset = offset
        self.stride = (self.bits * self.width + 31) // 32 * 4
        self._rows = {}

    def _row(self, y):
        r = self.height - 1 - y if self.bottom_up else y
        start = self.pixel_offset + r * self.stride
        return self.data[start:start + self.stride]

    def index(self, x, y):
        row = self._row(y)
        if self.bits == 8:
            return row[x]
        if self.bits == 4:
            b = row[x // 2]
            return b >> 4 if x % 2 == 0 else b & 15
        raise ValueError("not indexed")

    def pixel(self, x, y):
        if self.bits == 24:
            b, g, r = self._row(y)[3 * x:3 * x + 3]
            return (r, g, b)
        return self.palette[self.index(x, y)]

    def region(self, x, y, w, h):
        return [self.pixel(i, j) for j in range(y, y + h) for i in range(x, x + w)]


def luminance(c):
    r, g, b = c
    return 0.299 * r + 0.587 * g + 0.114 * b


def mean_luminance(pixels):
    return sum(luminance(p) for p in pixels) / len(pixels)
