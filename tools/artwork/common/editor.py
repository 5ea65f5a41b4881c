"""What the two compressor panels share: frame strips cut from lit copies of
the plate, and a mock-up surface that draws as their editor does (opaque
copies, masked copies, tinted font glyphs, the needle and its tables)."""

import math

import numpy as np
from PIL import Image

from .bitmap import Bitmap
from .ledfont import cells


def frame_strip(plate, box, frames, draw):
    """A strip of frames for a control at box: frame i is the plate there with
    draw(canvas, i) applied, frames side by side."""
    x, y, w, h = box
    out = Image.new("RGB", (w * frames, h))
    for i in range(frames):
        c = plate.copy()
        draw(c, i)
        out.paste(c.crop(x, y, w, h).image(), (i * w, 0))
    return out


def strip_bitmap(key, plate, box, frames, draw, role):
    return Bitmap(key, frame_strip(plate, box, frames, draw), 24, role, frames=frames)


class Surface:
    """A 24-bit picture drawn with the editor's primitives."""

    def __init__(self, background):
        self.px = np.asarray(background.convert("RGB"), dtype=np.int32).copy()

    def copy(self, img, x, y, src=None):
        a = np.asarray(img.convert("RGB"), dtype=np.int32)
        if src is not None:
            sx, sy, w, h = src
            a = a[sy:sy + h, sx:sx + w]
        self.px[y:y + a.shape[0], x:x + a.shape[1]] = a

    def masked(self, img, mask, x, y):
        """The picture blended in with coverage blue + 1 of the mask."""
        a = np.asarray(img.convert("RGB"), dtype=np.int32)
        cov = np.asarray(mask.convert("L"), dtype=np.int32)[..., None] + 1
        h, w = cov.shape[:2]
        old = self.px[y:y + h, x:x + w]
        self.px[y:y + h, x:x + w] = (a * cov + old * (256 - cov)) // 256

    def tinted(self, glyphs, sx, sy, w, h, x, y, colour):
        """Tinted copy of an 8-bit coverage picture: colour (c0, c1, c2) with
        c0 going to red, c1 to green and c2 to blue."""
        cov = np.asarray(glyphs, dtype=np.int32)[sy:sy + h, sx:sx + w][..., None] + 1
        c0, c1, c2 = colour
        rgb_ = np.array([c0, c1, c2], dtype=np.int32)
        old = self.px[y:y + h, x:x + w]
        self.px[y:y + h, x:x + w] = (rgb_ * cov + old * (256 - cov)) // 256

    def text(self, font, chars, widths, text, box, colour):
        """One line centred in a box, as the read-outs draw their value."""
        table = {ch: (ox, w) for ch, ox, w in cells(chars, widths)}
        bx, by, bw, bh = box
        width = sum(table[ch][1] for ch in text)
        x = bx + (bw - width) // 2
        y = by + (bh - font.height) // 2
        for ch in text:
            ox, w = table[ch]
            self.tinted(font, ox, 0, w, font.height, x, y, colour)
            x += w

    def fill(self, box, colour):
        x, y, w, h = box
        self.px[y:y + h, x:x + w] = np.array(colour, dtype=np.int32)

    def line(self, p0, p1, colour):
        (x0, y0), (x1, y1) = p0, p1
        n = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(n + 1):
            xx = int(round(x0 + (x1 - x0) * i / n))
            yy = int(round(y0 + (y1 - y0) * i / n))
            self.px[yy, xx] = colour

    def image(self):
        return Image.fromarray(np.clip(self.px, 0, 255).astype(np.uint8), "RGB")


def needle_tables(r):
    """Rise and horizontal offset of the needle tip for each of 250 steps."""
    rise, off = [], []
    for i in range(250):
        a = ((1 - i * 0.004016064) * 0.5 + 0.25) * math.pi
        rise.append(math.trunc(math.sin(a) * r + 0.5))
        off.append(math.trunc(math.cos(a) * r + 0.5))
    return rise, off


def needle_index(d):
    return int(round(min(max(d, 0.0), 1.0) * 224))


def needle_degrees(d):
    """Angle of the needle for a displayed value d (0..1)."""
    return ((1 - needle_index(d) * 0.004016064) * 0.5 + 0.25) * 180


def draw_needle(surface, pivot, r, yb, d, colour):
    rise, off = needle_tables(r)
    i = needle_index(d)
    px, py = pivot
    tip = (px + off[i], py - rise[i])
    start = (px + int(round(off[i] / rise[i] * (py - yb))), yb)
    surface.line(start, tip, colour)
