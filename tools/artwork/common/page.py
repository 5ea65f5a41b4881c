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


def fader_slot(canvas, box, thumb, vertical, floor=(14, 14, 16), width=3):
    """The groove of a skinned trackbar, under the thumb's travel: the thumb
    is drawn at offset 0 across the axis, so the groove follows the thumb's
    centre line, not the control's."""
    from . import controls
    x, y, w, h = box
    tw, th = thumb
    if vertical:
        cx = x + tw / 2
        controls.slot(canvas, (round(cx - width / 2), round(y + th / 2 - 3), width, round(h - th + 6)), floor)
    else:
        cy = y + th / 2 - 0.5
        controls.slot(canvas, (round(x + tw / 2 - 3), round(cy - width / 2), round(w - tw + 6), width), floor)


def wells(canvas, boxes, colour):
    """Read-out rectangles filled flat with the page's brush colour, last, so
    no neighbouring bezel shades a pixel the static control paints over."""
    for box in boxes:
        canvas.fill(box, colour)


def knob_centre(box):
    """Pixel the knob pointer starts from: ((width + 1) / 2, (height + 1) / 2)."""
    x, y, w, h = box
    return x + (w + 1) // 2, y + (h + 1) // 2
