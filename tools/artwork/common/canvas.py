"""A floating-point RGB canvas with coverage masks.

Shapes are drawn into masks at four times the size and reduced, so every
edge is antialiased; colour is laid on through a mask, so gradients, glows
and shadows compose the way paint and light do. A mask covers only the
region it was drawn in and knows where that region lies on the canvas.
"""

import numpy as np
from PIL import Image, ImageDraw, ImageFilter

SS = 4  # supersampling factor of shape masks


def rgb(colour):
    return np.asarray(colour[:3], dtype=np.float32)


class Mask:
    """Coverage 0..1 over the region x, y, width, height of a canvas."""

    def __init__(self, a, x=0, y=0):
        self.a = np.asarray(a, dtype=np.float32)
        self.x, self.y = int(x), int(y)

    @property
    def box(self):
        return self.x, self.y, self.a.shape[1], self.a.shape[0]

    def minus(self, other):
        return Mask(np.clip(self.a - other.over(self.box), 0, 1), self.x, self.y)

    def times(self, other):
        return Mask(self.a * other.over(self.box), self.x, self.y)

    def over(self, box):
        """This mask's coverage resampled onto another region (0 outside)."""
        x, y, w, h = box
        out = np.zeros((h, w), dtype=np.float32)
        sx0, sy0 = max(x, self.x), max(y, self.y)
        sx1 = min(x + w, self.x + self.a.shape[1])
        sy1 = min(y + h, self.y + self.a.shape[0])
        if sx0 < sx1 and sy0 < sy1:
            out[sy0 - y:sy1 - y, sx0 - x:sx1 - x] = self.a[sy0 - self.y:sy1 - self.y, sx0 - self.x:sx1 - self.x]
        return out

    def grown(self, margin):
        """The same mask on a region larger by margin on every side."""
        x, y, w, h = self.box
        box = (x - margin, y - margin, w + 2 * margin, h + 2 * margin)
        return Mask(self.over(box), box[0], box[1])

    def blurred(self, radius):
        m = self.grown(int(np.ceil(radius * 3)) + 1)
        img = Image.fromarray(np.clip(m.a * 255, 0, 255).astype(np.uint8), "L")
        a = np.asarray(img.filter(ImageFilter.GaussianBlur(radius)), dtype=np.float32) / 255.0
        return Mask(a, m.x, m.y)

    def shifted(self, dx, dy):
        return Mask(self.a, self.x + dx, self.y + dy)


class Canvas:
    def __init__(self, width, height, colour=(0, 0, 0)):
        self.px = np.empty((height, width, 3), dtype=np.float32)
        self.px[:] = rgb(colour)

    @classmethod
    def of(cls, array):
        c = cls.__new__(cls)
        c.px = np.array(array, dtype=np.float32)
        return c

    @property
    def width(self):
        return self.px.shape[1]

    @property
    def height(self):
        return self.px.shape[0]

    def copy(self):
        return Canvas.of(self.px)

    def crop(self, x, y, w, h):
        return Canvas.of(self.px[y:y + h, x:x + w])

    def paste(self, other, x, y):
        self.px[y:y + other.height, x:x + other.width] = other.px

    def _region(self, mask):
        """The canvas slice a mask covers, the same part of the mask, and that
        part's slice within the mask (for paint given at the mask's size)."""
        x, y, w, h = mask.box
        x0, y0 = max(0, x), max(0, y)
        x1, y1 = min(self.width, x + w), min(self.height, y + h)
        if x0 >= x1 or y0 >= y1:
            return None
        local = (slice(y0 - y, y1 - y), slice(x0 - x, x1 - x))
        return (slice(y0, y1), slice(x0, x1)), mask.a[local][..., None], local

    def _paint(self, paint, sl, local, mask):
        """paint: a colour, an array the canvas's size, or one the mask's size."""
        if isinstance(paint, np.ndarray) and paint.ndim == 3:
            if paint.shape[:2] == mask.a.shape and paint.shape[:2] != self.px.shape[:2]:
                return paint[local]
            return paint[sl]
        return rgb(paint)

    def lay(self, mask, paint, opacity=1.0):
        """Paint (a colour, or an HxWx3 array of the canvas's or the mask's size) through a mask."""
        r = self._region(mask)
        if r is None:
            return
        sl, a, local = r
        a = a * opacity
        self.px[sl] = self.px[sl] * (1 - a) + self._paint(paint, sl, local, mask) * a

    def shade(self, mask, factor):
        """Darken (factor < 1) or lighten (> 1) what lies under a mask."""
        r = self._region(mask)
        if r is None:
            return
        sl, a, _ = r
        self.px[sl] = self.px[sl] * (1 + (factor - 1) * a)

    def glow(self, mask, colour, strength=1.0):
        """Additive light, as a lamp's halo on the surface around it."""
        r = self._region(mask)
        if r is None:
            return
        sl, a, _ = r
        self.px[sl] = self.px[sl] + rgb(colour) * a * strength

    def fill(self, box, paint):
        x, y, w, h = box
        self.lay(Mask(np.ones((h, w)), x, y), paint)

    def image(self):
        return Image.fromarray(np.clip(np.rint(self.px), 0, 255).astype(np.uint8), "RGB")


class Shape:
    """Draws into a supersampled mask over a region, in canvas coordinates.

    Boxes are (x0, y0, x1, y1) with x1, y1 exclusive, as pixel edges."""

    def __init__(self, x, y, w, h):
        self.x, self.y, self.w, self.h = int(x), int(y), int(w), int(h)
        self.img = Image.new("L", (self.w * SS, self.h * SS), 0)
        self.d = ImageDraw.Draw(self.img)

    @classmethod
    def around(cls, box, margin=2):
        x0, y0, x1, y1 = box
        x, y = int(np.floor(x0)) - margin, int(np.floor(y0)) - margin
        return cls(x, y, int(np.ceil(x1)) + margin - x, int(np.ceil(y1)) + margin - y)

    def _p(self, x, y):
        return (x - self.x) * SS, (y - self.y) * SS

    def _box(self, box):
        x0, y0 = self._p(box[0], box[1])
        x1, y1 = self._p(box[2], box[3])
        return [x0, y0, x1 - 1, y1 - 1]

    def rect(self, box, fill=255):
        self.d.rectangle(self._box(box), fill=fill)
        return self

    def rounded(self, box, radius, fill=255):
        self.d.rounded_rectangle(self._box(box), radius=radius * SS, fill=fill)
        return self

    def ellipse(self, box, fill=255):
        self.d.ellipse(self._box(box), fill=fill)
        return self

    def circle(self, cx, cy, r, fill=255):
        return self.ellipse((cx - r, cy - r, cx + r, cy + r), fill)

    def polygon(self, points, fill=255):
        # PIL fills the sub-pixels whose centres lie inside or on the outline,
        # so the outline is moved half a sub-pixel to keep edges unbiased.
        self.d.polygon([(px - 0.5, py - 0.5) for px, py in (self._p(x, y) for x, y in points)], fill=fill)
        return self

    def line(self, points, width, fill=255):
        self.d.line([self._p(x, y) for x, y in points], fill=fill, width=max(1, int(round(width * SS))))
        return self

    def arc(self, cx, cy, r, start, end, width, fill=255):
        """An arc of radius r (its middle line) between angles in degrees,
        counter-clockwise from +x with y up."""
        half = width / 2
        x0, y0 = self._p(cx - r - half, cy - r - half)
        x1, y1 = self._p(cx + r + half, cy + r + half)
        self.d.arc([x0, y0, x1, y1], -end, -start, fill=fill, width=max(1, int(round(width * SS))))
        return self

    def text(self, xy, text, font_ss, fill=255, anchor="la"):
        """Text with a face opened at SS times its pixel size."""
        self.d.text(self._p(*xy), text, font=font_ss, fill=fill, anchor=anchor)
        return self

    def mask(self):
        m = self.img.resize((self.w, self.h), Image.BOX)
        return Mask(np.asarray(m, dtype=np.float32) / 255.0, self.x, self.y)


def vertical_gradient(width, height, top, bottom, y0=0, y1=None):
    """Colours from top to bottom between rows y0 and y1 (held beyond)."""
    y1 = height if y1 is None else y1
    t = np.clip((np.arange(height, dtype=np.float32) - y0) / max(1, y1 - y0 - 1), 0, 1)
    col = rgb(top)[None, :] * (1 - t[:, None]) + rgb(bottom)[None, :] * t[:, None]
    return np.broadcast_to(col[:, None, :], (height, width, 3)).copy()


def radial_gradient(width, height, cx, cy, radius, inner, outer):
    ys, xs = np.mgrid[0:height, 0:width].astype(np.float32)
    t = np.clip(np.hypot(xs + 0.5 - cx, ys + 0.5 - cy) / radius, 0, 1)[..., None]
    return rgb(inner) * (1 - t) + rgb(outer) * t
