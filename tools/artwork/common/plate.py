"""Construction details of a faceplate: edges, recesses, inlays, screws,
engraved rules."""

import math

import numpy as np

from .canvas import Mask, Shape


def edge_light(canvas, box, light=1.25, dark=0.6, width=1):
    """A raised edge: lit along the top and left, shaded along the bottom and right."""
    x, y, w, h = box
    for i in range(width):
        f = 1 - i / width
        canvas.shade(Mask(np.ones((1, w - 2 * i)), x + i, y + i), 1 + (light - 1) * f)
        canvas.shade(Mask(np.ones((h - 2 * i - 1, 1)), x + i, y + i + 1), 1 + (light - 1) * f * 0.7)
        canvas.shade(Mask(np.ones((1, w - 2 * i)), x + i, y + h - 1 - i), 1 + (dark - 1) * f)
        canvas.shade(Mask(np.ones((h - 2 * i - 1, 1)), x + w - 1 - i, y + i), 1 + (dark - 1) * f * 0.8)


def rounded_mask(box, radius):
    x, y, w, h = box
    return Shape(x, y, w, h).rounded((x, y, x + w, y + h), radius).mask()


def recess(canvas, box, radius=2, fill=None, depth=0.55, rim=1.3):
    """A well cut into the plate: the floor (optionally filled), a shadow cast
    by the upper edge and a lit lower lip."""
    x, y, w, h = box
    floor = rounded_mask(box, radius)
    if fill is not None:
        canvas.lay(floor, fill)
    inner = floor.minus(floor.shifted(1, 2))
    canvas.shade(inner.blurred(0.6).times(floor), depth)
    lip = rounded_mask((x - 1, y - 1, w + 2, h + 2), radius + 1).minus(floor.shifted(0, -1))
    lower = lip.times(Mask(np.linspace(0, 1, h + 2)[:, None] * np.ones((1, w + 2)), x - 1, y - 1))
    upper = lip.minus(lower)
    canvas.shade(upper, depth + 0.15)
    canvas.shade(lower, rim)


def inlay(canvas, box, radius, paint, border_dark=0.55, border_light=1.2):
    """A separately finished panel set into the plate with a thin seam."""
    x, y, w, h = box
    m = rounded_mask(box, radius)
    canvas.lay(m, paint)
    seam = rounded_mask((x - 1, y - 1, w + 2, h + 2), radius + 1).minus(m)
    canvas.shade(seam, border_dark)
    top = m.minus(m.shifted(0, 1))
    canvas.shade(top, border_light)


def rule(canvas, p0, p1, dark=0.55, light=1.25, width=1.0):
    """An engraved line: a cut that is dark with a lit lower edge."""
    cut = Shape.around((min(p0[0], p1[0]), min(p0[1], p1[1]), max(p0[0], p1[0]), max(p0[1], p1[1]))).line([p0, p1], width).mask()
    canvas.shade(cut.shifted(0, 1), light)
    canvas.shade(cut, dark)


def printed_rule(canvas, p0, p1, colour, width=1.0, opacity=1.0):
    m = Shape.around((min(p0[0], p1[0]), min(p0[1], p1[1]), max(p0[0], p1[0]), max(p0[1], p1[1]))).line([p0, p1], width).mask()
    canvas.lay(m, colour, opacity)


def screw(canvas, cx, cy, r=4.0, angle=30.0, head=(170, 170, 172), kind="phillips"):
    """A panel screw: countersunk ring, domed head with a highlight, drive slot."""
    box = (cx - r - 2, cy - r - 2, cx + r + 3, cy + r + 3)
    seat = Shape.around(box).circle(cx, cy + 0.6, r + 0.9).mask()
    canvas.shade(seat.blurred(0.7), 0.45)
    head_mask = Shape.around(box).circle(cx, cy, r).mask()
    x, y, w, h = head_mask.box
    ys, xs = np.mgrid[0:h, 0:w].astype(np.float32)
    d = np.hypot(xs + x + 0.5 - (cx - r * 0.35), ys + y + 0.5 - (cy - r * 0.4)) / (r * 1.7)
    shade = np.clip(1.35 - d, 0.45, 1.35)
    canvas.lay(head_mask, np.asarray(head, dtype=np.float32) * shade[..., None])
    a = math.radians(angle)
    dx, dy = math.cos(a) * r * 0.72, math.sin(a) * r * 0.72
    slots = Shape.around(box)
    slots.line([(cx - dx, cy - dy), (cx + dx, cy + dy)], max(1.0, r * 0.28))
    if kind == "phillips":
        slots.line([(cx + dy, cy - dx), (cx - dy, cy + dx)], max(1.0, r * 0.28))
    cut = slots.mask().times(head_mask)
    canvas.shade(cut.shifted(0, 1).times(head_mask), 1.2)
    canvas.shade(cut, 0.35)
    rim = head_mask.minus(Shape.around(box).circle(cx, cy, r - 0.8).mask())
    canvas.shade(rim, 0.75)
