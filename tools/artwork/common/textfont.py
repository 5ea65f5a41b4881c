"""Glyph strips of proportional text fonts, from a TrueType face.

Each character is rendered with the face's hinting at the strip's size and
set in a cell exactly its given width wide (one column is left clear after
it); a glyph wider than that is narrowed to fit. Cells lie in ascending
character code, whatever order the defining string lists them in.
"""

import numpy as np
from PIL import Image

from . import fonts
from .ledfont import cells


def glyph(ch, w, h, face, size, baseline):
    f = fonts.font(face, size)
    if ch == " ":
        return np.zeros((h, w), dtype=np.float32)
    mask = f.getmask(ch, mode="L")
    gw, gh = mask.size
    img = Image.frombytes("L", (gw, gh), bytes(mask))
    left, top, right, bottom = f.getbbox(ch, anchor="ls")
    room = max(1, w - 1)
    if gw > room:
        img = img.resize((room, gh), Image.LANCZOS)
        gw = room
    out = np.zeros((h, w), dtype=np.float32)
    x = (room - gw) // 2 if gw < room else 0
    y = baseline + top
    a = np.asarray(img, dtype=np.float32) / 255.0
    y0, y1 = max(0, y), min(h, y + gh)
    out[y0:y1, x:x + gw] = a[y0 - y:y1 - y, :]
    return out


def strip(chars, widths, height, face, size, baseline):
    if len(chars) != len(widths):
        raise ValueError("one width per character")
    total = sum(widths)
    out = np.zeros((height, total), dtype=np.float32)
    for ch, x, w in cells(chars, widths):
        out[:, x:x + w] = glyph(ch, w, height, face, size, baseline)
    return Image.fromarray(np.clip(np.rint(out * 255), 0, 255).astype(np.uint8), "L")
