"""Glyph strips of LED read-out fonts.

A strip holds one glyph per character side by side in ascending character
code, each in a cell exactly as wide as the font's width for it; the grey
level is coverage (the panel tints it with the read-out's colour). Digits and
letters are drawn as seven-segment characters: bevelled bars with hairline
gaps, so the corners are dim as a real LED display's are, over the faint
ghost of the unlit segments.
"""

import numpy as np
from PIL import Image, ImageDraw

SS = 8

DIGITS = {
    "0": "abcdef", "1": "bc", "2": "abdeg", "3": "abcdg", "4": "bcfg",
    "5": "acdfg", "6": "acdefg", "7": "abc", "8": "abcdefg", "9": "abcdfg",
    "e": "abdefg", "n": "ceg", "o": "cdeg", "r": "eg", "s": "acdfg", "t": "defg",
    "f": "aefg", "-": "g",
}


def cells(chars, widths):
    """(character, x offset, width) in ascending character code, the order
    the glyphs lie in the strip."""
    table = sorted(zip(chars, widths), key=lambda cw: ord(cw[0]))
    out, x = [], 0
    for ch, w in table:
        out.append((ch, x, w))
        x += w
    return out


class _Pen:
    def __init__(self, w, h):
        self.img = Image.new("L", (w * SS, h * SS), 0)
        self.d = ImageDraw.Draw(self.img)

    # Outlines are given on pixel edges; PIL fills the sub-pixels whose
    # centres lie inside, so edges are moved half a sub-pixel in.
    def poly(self, pts, fill=255):
        self.d.polygon([(x * SS - 0.5, y * SS - 0.5) for x, y in pts], fill=fill)

    def bar(self, x0, y0, x1, y1, fill=255):
        self.d.rectangle([x0 * SS, y0 * SS, x1 * SS - 1, y1 * SS - 1], fill=fill)

    def line(self, p0, p1, width, fill=255):
        self.d.line([(p0[0] * SS - 0.5, p0[1] * SS - 0.5), (p1[0] * SS - 0.5, p1[1] * SS - 0.5)],
                    fill=fill, width=int(width * SS))

    def coverage(self, w, h):
        return np.asarray(self.img.resize((w, h), Image.BOX), dtype=np.float32) / 255.0


def _segments(iw, h, t):
    """Segment outlines in a box iw wide and h tall, bars t thick. Rows are
    chosen so the three bars sit on whole pixels at 6, 7 and 10 rows. Narrow
    characters get narrower gaps, or their short bars would all but vanish."""
    gap = 0.3 if iw > 3 else 0.12
    top, bot = 0.0, h - t
    mid = int(round((h - t) / 2))
    x0, x1 = 0.0, iw - t
    b = t * 0.5  # bevel of the bar ends

    def hbar(y, xa, xb):
        return [(xa + b + gap, y), (xb - b - gap, y), (xb - gap, y + t / 2), (xb - b - gap, y + t),
                (xa + b + gap, y + t), (xa + gap, y + t / 2)]

    def vbar(x, ya, yb):
        return [(x, ya + b + gap), (x + t / 2, ya + gap), (x + t, ya + b + gap), (x + t, yb - b - gap),
                (x + t / 2, yb - gap), (x, yb - b - gap)]

    return {
        "a": hbar(top, x0, x1 + t),
        "g": hbar(mid, x0, x1 + t),
        "d": hbar(bot, x0, x1 + t),
        "f": vbar(x0, top, mid + t),
        "b": vbar(x1, top, mid + t),
        "e": vbar(x0, mid, bot + t),
        "c": vbar(x1, mid, bot + t),
    }, mid


def glyph(ch, w, h, ghost=0.1):
    """Coverage of one character in a cell w wide and h tall."""
    t = 1.0
    iw = max(1, w - 1)  # one dark column between characters
    pen = _Pen(w, h)
    segs, mid = _segments(iw, h, t)
    if ch == "f" and iw <= 2:
        # too narrow for bevelled bars: a stem with the top and middle arms
        pen.bar(0, 0, t, h)
        pen.bar(t, 0, iw, t)
        pen.bar(t, mid, iw, mid + t)
    elif ch in DIGITS and ch != "-" and iw >= 2:
        if ghost and ch.isdigit():
            for pts in segs.values():
                pen.poly(pts, int(255 * ghost))
        for s in DIGITS[ch]:
            pen.poly(segs[s])
    elif ch == "-":
        pen.bar(0.15, mid, iw - 0.15, mid + t)
    elif ch == "+":
        pen.bar(0.1, mid, iw - 0.1, mid + t)
        cx = (iw - t) / 2
        pen.bar(cx, max(0.0, mid - (iw - t) / 2), cx + t, min(h, mid + t + (iw - t) / 2))
    elif ch == ".":
        pen.bar(0.1, h - t, min(iw, t + 0.1), h)
    elif ch == "I":
        pen.poly(_segments(1 if t == 1 else 1.5, h, t)[0]["f"])
        pen.poly(_segments(1 if t == 1 else 1.5, h, t)[0]["e"])
    elif ch == "k":
        pen.poly(segs["f"])
        pen.poly(segs["e"])
        pen.line((t, mid + t / 2), (iw - 0.2, mid - 1.6 * t), t * 0.95)
        pen.line((t, mid + t / 2), (iw - 0.2, h - 0.3), t * 0.95)
    elif ch == "m":
        # three lower verticals under one bar, like two n's sharing a leg
        for p in ("e", "c", "g"):
            pen.poly(segs[p])
        pen.poly([(x + (iw - t) / 2, y) for x, y in segs["e"]])
    elif ch == "/":
        pen.line((0.3, h - 0.3), (iw - 0.3, 0.3), t)
    elif ch == " ":
        pass
    else:
        raise ValueError(f"no LED glyph for {ch!r}")
    return pen.coverage(w, h)


def strip(chars, widths, height, ghost=0.1):
    """The L picture of a whole font, glyphs in character-code order."""
    if len(chars) != len(widths):
        raise ValueError("one width per character")
    layout = cells(chars, widths)
    total = sum(widths)
    out = np.zeros((height, total), dtype=np.float32)
    for ch, x, w in layout:
        out[:, x:x + w] = glyph(ch, w, height, ghost)
    return Image.fromarray(np.clip(np.rint(out * 255), 0, 255).astype(np.uint8), "L")
