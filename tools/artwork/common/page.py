"""What the four dialog-page panels share: where a skinned fader's thumb
sits, and lamps cut from a lit copy of the plate so their edges and glow
match the background they are drawn over."""

import math

import numpy as np
from PIL import Image

from .bitmap import Bitmap


def thumb_offset(position, minimum, maximum, length, thumb):
    """Offset of a skinned thumb along its fader, as the page draws it."""
    return int((position - minimum + 1) / (maximum - minimum + 1) * (length - thumb))


def thumb_centre(position, minimum, maximum, start, length, thumb):
    """Page coordinate of the thumb's centre line along the fader axis."""
    return start + thumb_offset(position, minimum, maximum, length, thumb) + thumb / 2


def lit_crop(plate, box, draw):
    """The lamp bitmap for box: the plate with the lamp drawn lit by draw(canvas),
    cut to the lamp's rectangle."""
    lit = plate.copy()
    draw(lit)
    x, y, w, h = box
    return lit.crop(x, y, w, h)


def matched(lit, stored_plate, plate, box, tolerance=0.75):
    """Keeps the stored (already reduced) background pixels wherever the lit
    drawing left the plate unchanged, so a lamp blends without a seam."""
    x, y, w, h = box
    base = plate.crop(x, y, w, h).px
    stored = np.asarray(stored_plate.crop((x, y, x + w, y + h)), dtype=np.float32)
    same = np.abs(lit.px - base).max(axis=2) <= tolerance
    out = np.where(same[..., None], stored, lit.px)
    return Image.fromarray(np.clip(np.rint(out), 0, 255).astype(np.uint8), "RGB")


class Lamps:
    """Builds lamp bitmaps against a background already reduced to its depth."""

    def __init__(self, plate, background_bitmap):
        self.plate = plate
        self.stored = background_bitmap.stored()

    def bitmap(self, key, box, draw, role, bits=8):
        lit = lit_crop(self.plate, box, draw)
        return Bitmap(key, matched(lit, self.stored, self.plate, box), bits, role)


def knob_line(cx, cy, length, degrees):
    """End point of a knob pointer as the page computes it."""
    a = math.radians(degrees)
    return cx + int(length * math.cos(a)), cy - int(length * math.sin(a))
