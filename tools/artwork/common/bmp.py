"""Windows device-independent bitmap files, written byte for byte.

The resource compiler takes these files as they are, so the header is the
plain 40-byte info header, rows are stored bottom-up and padded to four
bytes, and indexed pictures carry exactly the colours they use.
"""

import struct

FILE_HEADER = 14
INFO_HEADER = 40


def _row_bytes(bits, width):
    return (bits * width + 31) // 32 * 4


def _pack_indexed_row(indices, bits, stride):
    if bits == 8:
        row = bytes(indices)
    elif bits == 4:
        padded = list(indices) + [0] * (len(indices) % 2)
        row = bytes((padded[i] << 4) | padded[i + 1] for i in range(0, len(padded), 2))
    else:
        raise ValueError(f"unsupported indexed depth {bits}")
    return row + bytes(stride - len(row))


def encode(width, height, bits, rows, palette=None):
    """Encodes a picture given top-down.

    rows: for 24 bits a bytes object of width * 3 RGB bytes per row; for 4 and
    8 bits a sequence of palette indices per row. palette: (r, g, b) tuples.
    """
    if bits not in (4, 8, 24):
        raise ValueError(f"unsupported depth {bits}")
    if len(rows) != height:
        raise ValueError("row count differs from the height")
    stride = _row_bytes(bits, width)
    colours = []
    if bits != 24:
        if not palette or len(palette) > (1 << bits):
            raise ValueError(f"{bits}-bit picture needs 1..{1 << bits} colours")
        colours = list(palette)
    pixels = bytearray()
    for row in reversed(rows):
        if bits == 24:
            if len(row) != width * 3:
                raise ValueError("24-bit row of the wrong length")
            bgr = bytearray(row)
            bgr[0::3], bgr[2::3] = row[2::3], row[0::3]
            pixels += bgr + bytes(stride - width * 3)
        else:
            if len(row) != width:
                raise ValueError("indexed row of the wrong length")
            pixels += _pack_indexed_row(row, bits, stride)
    table = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in colours)
    offset = FILE_HEADER + INFO_HEADER + len(table)
    info = struct.pack("<IiiHHIIiiII", INFO_HEADER, width, height, 1, bits, 0,
                       len(pixels), 2835, 2835, len(colours), 0)
    head = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    return head + info + table + bytes(pixels)


class Dib:
    """A decoded file: its header fields, colour table and top-down pixels."""

    def __init__(self, data):
        magic, size, _, _, offset = struct.unpack_from("<2sIHHI", data, 0)
        if magic != b"BM" or size != len(data):
            raise ValueError("not a complete bitmap file")
        (self.header_size, self.width, height, self.planes, self.bits,
         self.compression, self.image_size, _, _, self.colours_used,
         _) = struct.unpack_from("<IiiHHIIiiII", data, FILE_HEADER)
        self.bottom_up = height > 0
        self.height = abs(height)
        count = self.colours_used or ((1 << self.bits) if self.bits <= 8 else 0)
        base = FILE_HEADER + self.header_size
        self.palette = [struct.unpack_from("<BBBB", data, base + 4 * i)[2::-1]
                        for i in range(count)]
        stride = _row_bytes(self.bits, self.width)
        rows = [data[offset + r * stride: offset + (r + 1) * stride] for r in range(self.height)]
        if self.bottom_up:
            rows.reverse()
        self.rows = rows

    def pixel(self, x, y):
        """The (r, g, b) colour at x, y (y counted from the top)."""
        row = self.rows[y]
        if self.bits == 24:
            b, g, r = row[3 * x: 3 * x + 3]
            return (r, g, b)
        return self.palette[self.index(x, y)]

    def index(self, x, y):
        row = self.rows[y]
        if self.bits == 8:
            return row[x]
        if self.bits == 4:
            byte = row[x // 2]
            return byte >> 4 if x % 2 == 0 else byte & 15
        raise ValueError("not an indexed picture")
