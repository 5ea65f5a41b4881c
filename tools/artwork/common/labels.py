"""Lettering on a faceplate: silkscreened print and engraved characters.

Small labels are rendered at their own size with the face's hinting, which
keeps 7 to 9 pixel capitals crisp; large lettering (logos) is supersampled.
"""

import numpy as np
from PIL import Image, ImageDraw

from . import fonts
from .canvas import SS, Mask


def measure(text, face, size, spacing=0.0):
    f = fonts.font(face, size)
    if not spacing:
        return f.getlength(text)
    return sum(f.getlength(ch) for ch in text) + spacing * (len(text) - 1)


def _mask(text, face, size, x, y, anchor, spacing, supersample):
    """Coverage of a text line placed like ImageDraw.text's anchor (x: l m r,
    y: a t m b s), with extra letter spacing in pixels."""
    scale = SS if supersample else 1
    f = fonts.font(face, size * scale)
    width = measure(text, face, size, spacing)
    asc, desc = fonts.font(face, size).getmetrics()
    pad = 4
    w = int(np.ceil(width)) + 2 * pad
    h = asc + desc + 2 * pad
    img = Image.new("L", (w * scale, h * scale), 0)
    d = ImageDraw.Draw(img)
    cx = pad * scale
    for ch in (text if spacing else [text]):
        d.text((cx, pad * scale), ch, font=f, fill=255, anchor="la")
        cx += f.getlength(ch) + spacing * scale
    if scale != 1:
        img = img.resize((w, h), Image.BOX)
    a = np.asarray(img, dtype=np.float32) / 255.0
    ha, va = anchor[0], anchor[1]
    ox = {"l": 0, "m": width / 2, "r": width}[ha]
    # Vertical anchors measure the capitals, which is what reads as centred
    # or top-aligned on a panel: t their top, m their middle, s the baseline.
    cap_top = fonts.font(face, size).getbbox("H", anchor="ls")[1]
    oy = {"a": 0, "t": asc + cap_top, "m": asc + cap_top / 2, "s": asc, "b": asc + desc}[va]
    left = int(round(x - ox)) - pad
    top = int(round(y - oy)) - pad
    return Mask(a, left, top)


def text(canvas, xy, label, face, size, colour, anchor="mm", spacing=0.0,
         style="print", opacity=1.0, supersample=False):
    """Letters on the plate. style: "print" (silkscreen), "engrave" (cut into
    the plate: dark with a lit lower edge), "emboss" (raised: lit top, shadow
    below), "glow" (back-lit legend)."""
    m = _mask(label, face, size, xy[0], xy[1], anchor, spacing, supersample)
    if style == "engrave":
        canvas.shade(m.shifted(0, 1), 1.35)
        canvas.lay(m, colour, opacity)
    elif style == "emboss":
        canvas.shade(m.shifted(1, 1), 0.55)
        canvas.lay(m, colour, opacity)
    elif style == "shadow":
        canvas.lay(m.shifted(1, 1), (0, 0, 0), 0.6 * opacity)
        canvas.lay(m, colour, opacity)
    else:
        canvas.lay(m, colour, opacity)
    return m


def logo(canvas, xy, label, face, size, colour, anchor="mm", spacing=0.0, style="print"):
    """Large lettering, supersampled."""
    return text(canvas, xy, label, face, size, colour, anchor, spacing, style, supersample=True)


def printer(colour, face="condensed-bold", size=7, spacing=0.0):
    """A plug-in's label pen: text(c, xy, label, anchor, colour, size, face,
    spacing) with that plug-in's defaults."""
    defaults = (colour, size, face, spacing)

    def pen(c, xy, label, anchor="mm", colour=None, size=None, face=None, spacing=None):
        col, sz, fc, sp = (v if v is not None else d for v, d in zip((colour, size, face, spacing), defaults))
        return text(c, xy, label, fc, sz, col, anchor, sp)
    return pen
