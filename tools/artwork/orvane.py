"""Orvane, the mastering limiter: a graphite unit with LED ladders for input,
attenuation and output, pointer thumbs that read against the ladders, blue
LED read-outs, amber format displays and an A/B comparison."""

import math

import numpy as np
from PIL import Image

from common import controls, labels, ledfont, material, plate, textfont
from common.bitmap import Artwork, Bitmap, file_list
from common.canvas import Shape
from common.editor import Surface, strip_bitmap
from tavelin import LED, LED_CHARS, LED_WIDTHS, TEXT_CHARS, TEXT_WIDTHS

PLUGIN = "orvane"
SIZE = (531, 356)

# The format displays' colour is the panel's choice: amber.
DISPLAY_INK = (255, 180, 70)

PLATE = (34, 36, 40)
PRINT = (214, 218, 224)
DIM = (150, 156, 166)
CYAN = (80, 200, 232)
AMBER = (255, 176, 56)
WINDOW = (6, 8, 10)

INPUT_FADERS = [(54, 137, 24, 125), (80, 137, 24, 125)]
INPUT_READOUTS = [(53, 267, 22, 17), (78, 267, 22, 17)]
GANG = (56, 290, 42, 15)
THRESHOLD = (122, 96, 17, 201)
THRESHOLD_RIGHT = (207, 96, 17, 201)
CEILING = (366, 96, 17, 201)
RELEASE = (316, 100, 24, 152)
RELEASE_READOUT = (312, 268, 29, 17)
LEVEL_BARS = [(142, 100, 9, 198), (196, 100, 9, 198), (386, 100, 9, 198), (402, 100, 9, 198)]
ATTENUATION_BARS = [(249, 100, 9, 198), (268, 100, 9, 198)]
KNEE = (29, 73, 82, 15)
KNEE_ITEMS = [(29, 73, 40, 15), (71, 73, 38, 15)]
DITHER = (257, 36, 56, 10)
DITHER_ITEMS = [(257, 36, 25, 10), (295, 36, 17, 10)]
COMPARE = (365, 18, 107, 27)
COMPARE_ITEMS = [(365, 21, 30, 28), (397, 21, 30, 28), (430, 21, 33, 28)]
MODE_DISPLAY = (146, 20, 50, 10)
RATE_DISPLAY = (295, 20, 40, 10)

THUMB_WIDE = (24, 11)
THUMB_POINTER = (17, 11)

INF_CHARS = "+-.0123456789kInf"
INF_WIDTHS = [5, 3, 2, 6, 5, 6, 6, 6, 6, 5, 6, 6, 6, 6, 2, 5, 3]
FORMAT_CHARS = "/0123456789emnorst"
FORMAT_WIDTHS = [4, 6, 4, 6, 5, 6, 6, 6, 5, 6, 6, 4, 8, 6, 6, 6, 6, 5]

KEYS = [130, 176, 177, 184, 191, 190, 186, 175, 188, 185, 120, 178, 187, 189]


def files():
    return file_list(PLUGIN, KEYS)


# ------------------------------------------------------------------ geometry

def fader_centre(box, thumb_h, v):
    x, y, w, h = box
    return y + round((1 - v) * (h - thumb_h)) + thumb_h / 2


def level_row(db, bar=LEVEL_BARS[0]):
    """Row of a level bar's lit edge for a level in dB (-31..0)."""
    x, y, w, h = bar
    return y + h * (-db) / 31


def attenuation_row(db, bar=ATTENUATION_BARS[0]):
    """Where an attenuation bar's lit edge stands for a gain of db dB (0 or
    less). The bar lights from the top by the level of 1 - gain over 11 dB,
    so gains down to about -2.9 dB leave it dark and -10 dB reaches 70 % of
    the way down."""
    x, y, w, h = bar
    v = 1 - 10 ** (db / 20)
    level = 20 * math.log10(v) if v > 0 else -31.0
    return y + h * (max(-11.0, min(0.0, level)) + 11) / 11


# ------------------------------------------------------------------ drawing

_t = labels.printer(PRINT)


def _bar_well(c, box):
    x, y, w, h = box
    plate.recess(c, (x - 2, y - 2, w + 4, h + 4), 1.5, fill=(4, 5, 6), depth=0.5, rim=1.4)
    c.fill(box, (0, 0, 0))


def _logo(c):
    labels.logo(c, (22, 30), "ORVANE", "condensed-bold-oblique", 22, PRINT, "lm", 1.5)
    _t(c, (23, 48), "VELMORA", "lm", CYAN, 7, spacing=1.6)
    _t(c, (76, 48), "MASTERING LIMITER", "lm", DIM, 6, "condensed", spacing=0.6)


def _format_displays(c):
    for box in (MODE_DISPLAY, RATE_DISPLAY):
        controls.window(c, box, WINDOW, bezel=2, glass=True)
    _t(c, (171, 12), "Stereo/Mono", size=7, face="condensed")
    _t(c, (315, 12), "Sample Rate", size=7, face="condensed")
    _t(c, (253, 41), "Dither", "rm", size=7, face="condensed")


def _dither(c, frame=None):
    for i, (box, legend) in enumerate(zip(DITHER_ITEMS, ("YES", "NO"))):
        controls.key(c, box, legend, AMBER, frame == i, size=6, radius=1)


def _knee(c, frame=None):
    for i, (box, legend) in enumerate(zip(KNEE_ITEMS, ("HARD", "SOFT"))):
        controls.key(c, box, legend, CYAN, frame == i, size=7, radius=1.5, spacing=0.6)


def _gang(c, on):
    controls.key(c, GANG, "GANG", CYAN, on, size=7, radius=1.5, spacing=1.0)


def _compare(c, frame):
    """frame = active side + 4 x lit button (frames 3, 7 and 11 are not used)."""
    active, lit = frame % 4, frame // 4
    x, y, w, h = COMPARE
    for i, legend in enumerate(("SET A", "SET B")):
        ix, iy, iw, ih = COMPARE_ITEMS[i]
        controls.key(c, (ix, y + 3, iw, h - 4), legend, AMBER, lit == i + 1, size=6, radius=1.5)
    ix, iy, iw, ih = COMPARE_ITEMS[2]
    controls.key(c, (ix, y + 3, iw, h - 4), "", AMBER, False, radius=1.5)
    _t(c, (ix + iw / 2, y + 19), "A\u2194B", "mm", (178, 176, 172), 7)
    for side, cx in ((1, ix + 10), (2, ix + iw - 10)):
        controls.led(c, cx, y + 9, 2.2, CYAN, active == side, bezel=False)


def _level_scale(c, x, anchor, ticks_at, ln):
    for db in range(0, -31, -5):
        yy = level_row(db)
        _t(c, (x, yy), "0" if db == 0 else str(db), anchor, DIM, 6)
    rows = [level_row(d) for d in range(0, -31, -1)]
    controls.ticks(c, rows, "y", ticks_at, ln, DIM, 0.8, 0.6)
    controls.ticks(c, rows[::5], "y", ticks_at, ln * 1.8, DIM, 1.0)


def _sections(c):
    for box in LEVEL_BARS + ATTENUATION_BARS:
        _bar_well(c, box)
    # THRESHOLD: two faders either side of the input bars, their scale between
    for box in (THRESHOLD, THRESHOLD_RIGHT, CEILING):
        x, y, w, h = box
        controls.slot(c, (x + w // 2 - 1, y + 4, 3, h - 8), floor=(4, 4, 6))
    _t(c, (173, 80), "THRESHOLD", size=7, spacing=0.8)
    _level_scale(c, 173.5, "mm", 153.5, 2.5)
    controls.ticks(c, [level_row(d) for d in range(0, -31, -5)], "y", 194, -2.5, DIM, 1.0)
    _t(c, (147, 306), "L", colour=DIM, size=6)
    _t(c, (200, 306), "R", colour=DIM, size=6)
    # ATTENUATION: the gain in dB where the lit edge reaches for it, 0 at the
    # head; the ladder's first rows stand for the first 3 dB
    _t(c, (263, 80), "ATTENUATION", size=7, spacing=0.8)
    for db in (0, -4, -6, -8, -10):
        _t(c, (245, attenuation_row(db)), str(db), "rm", DIM, 6)
    controls.ticks(c, [attenuation_row(d) for d in [0] + list(range(-3, -11, -1))], "y", 262, -2.5,
                   DIM, 0.8)
    # RELEASE
    x, y, w, h = RELEASE
    controls.slot(c, (x + w // 2 - 1, y + 4, 3, h - 8), floor=(4, 4, 6))
    _t(c, (328, 80), "RELEASE", size=7, spacing=0.8)
    _t(c, (328, 93), "SLOW", size=6, colour=DIM)
    _t(c, (328, 259), "FAST", size=6, colour=DIM)
    controls.ticks(c, [fader_centre(RELEASE, 11, k / 10) for k in range(11)], "y", x + w + 1.5, 3, DIM, 0.9)
    controls.window(c, RELEASE_READOUT, WINDOW, bezel=2, glass=True)
    # OUTPUT LEVEL: the ceiling fader beside the output bars, scale on the right
    _t(c, (394, 80), "OUTPUT LEVEL", size=7, spacing=0.6)
    _level_scale(c, 420, "lm", 412.5, 2.5)
    _t(c, (390.5, 306), "L", colour=DIM, size=6)
    _t(c, (406.5, 306), "R", colour=DIM, size=6)
    _t(c, (374.5, 306), "CEILING", colour=DIM, size=6)


def _inputs(c):
    for box in INPUT_FADERS:
        x, y, w, h = box
        controls.slot(c, (x + w // 2 - 1, y + 4, 3, h - 8), floor=(4, 4, 6))
    _t(c, (79, 120), "INPUT LEVEL", size=7, spacing=0.8)
    rows = [fader_centre(INPUT_FADERS[0], 11, v / 30) for v in range(30, -1, -5)]
    for db, yy in zip(range(0, -31, -5), rows):
        _t(c, (48, yy), "0" if db == 0 else str(db), "rm", DIM, 6)
    controls.ticks(c, rows, "y", 53, -2.5, DIM, 1.0)
    controls.ticks(c, rows, "y", 105, 2.5, DIM, 1.0)
    _t(c, (111, 199), "dB", "lm", DIM, 6, "condensed")
    for box in INPUT_READOUTS:
        controls.window(c, box, WINDOW, bezel=2, glass=True)


def plate_canvas():
    c = material.brushed(*SIZE, PLATE, seed=531, streak=0.05, grain=0.02, light=(1.12, 0.9))
    plate.edge_light(c, (0, 0, *SIZE), 1.4, 0.5, 2)
    for sx, sy in ((8, 8), (523, 8), (8, 348), (523, 348)):
        plate.screw(c, sx, sy, 3.6, angle=(sx * 5 + sy) % 90, head=(150, 152, 158))
    _logo(c)
    _format_displays(c)
    _t(c, (418.5, 11), "COMPARE", size=6, spacing=1.0, colour=DIM)
    _t(c, (70, 66), "KNEE", size=6, spacing=1.0, colour=DIM)
    _inputs(c)
    _sections(c)
    # the ratio badge in the free column beside the output scale
    plate.inlay(c, (446, 150, 66, 44), 4, (20, 22, 26), border_dark=0.5, border_light=1.5)
    labels.logo(c, (479, 166), "50:1", "condensed-bold", 17, CYAN, "mm", 0.5)
    _t(c, (479, 184), "PEAK LIMITER", colour=DIM, size=6, face="condensed", spacing=0.6)
    # maker's plate along the foot
    plate.rule(c, (20, 318.5), (511, 318.5))
    _t(c, (265.5, 335), "STEREO-LINKED 50:1 PEAK LIMITER  \u00b7  MAKE-UP  \u00b7  CEILING  \u00b7  SHAPED DITHER",
       "mm", DIM, 6, "condensed", spacing=0.8)
    return c


STRIPS = [
    (186, GANG, 2, lambda k, i: _gang(k, i == 1), "GANG: off, on"),
    (175, KNEE, 2, lambda k, i: _knee(k, i), "knee: HARD, SOFT"),
    (188, DITHER, 2, lambda k, i: _dither(k, i), "dither: YES, NO"),
    (185, COMPARE, 12, lambda k, i: _compare(k, i if i % 4 != 3 else i - 3),
     "compare: active side + 4 x lit button (3, 7, 11 unused)"),
]


def _pointer(direction):
    """A pointer thumb and its coverage mask: a cap whose tip points at the bar
    beside its fader (direction +1 right, -1 left)."""
    w, h = THUMB_POINTER
    tip = 5.0
    if direction > 0:
        pts = [(0.5, 0.5), (w - tip, 0.5), (w - 0.3, h / 2), (w - tip, h - 0.5), (0.5, h - 0.5)]
    else:
        pts = [(w - 0.5, 0.5), (tip, 0.5), (0.3, h / 2), (tip, h - 0.5), (w - 0.5, h - 0.5)]
    shape = Shape(0, 0, w, h).polygon(pts).mask()
    cap = controls.fader_cap(w, h, True, "silver", ridges=1)
    # the tip carries the indicator line right to its point
    line = Shape(0, 0, w, h).rect((0, h // 2, w, h // 2 + 1)).mask().times(shape)
    cap.lay(line, (20, 20, 24))
    # a dark rim round the outline: the shape less itself shrunk about its centre
    cx, cy = w / 2, h / 2
    inner = Shape(0, 0, w, h).polygon([(cx + (x - cx) * (w - 2) / w, cy + (y - cy) * (h - 2) / h) for x, y in pts]).mask()
    cap.shade(shape.minus(inner), 0.55)
    mask = Image.fromarray(np.clip(np.rint(shape.a * 255), 0, 255).astype(np.uint8), "L")
    return cap, mask


def _thumbs():
    right, right_mask = _pointer(+1)
    left, left_mask = _pointer(-1)
    return [Bitmap(176, controls.fader_cap(*THUMB_WIDE, True, "black", ridges=2, line=CYAN), 24,
                   "thumb of the input and release faders"),
            Bitmap(177, right, 24, "pointer thumb towards the right (threshold, ceiling)"),
            Bitmap(184, right_mask, 8, "coverage of 177 for the masked copy", coverage=True),
            Bitmap(191, left, 24, "pointer thumb towards the left (right threshold)"),
            Bitmap(190, left_mask, 8, "coverage of 191 for the masked copy", coverage=True)]


def _fonts():
    return [Bitmap(120, ledfont.strip(LED_CHARS, LED_WIDTHS, 7), 8, "LED read-out font " + LED_CHARS, coverage=True),
            Bitmap(178, textfont.strip(TEXT_CHARS, TEXT_WIDTHS, 11, "arial-bold", 11, 9), 8,
                   "77-character text font", coverage=True),
            Bitmap(187, ledfont.strip(INF_CHARS, INF_WIDTHS, 6), 8, "LED font " + INF_CHARS, coverage=True),
            Bitmap(189, ledfont.strip(FORMAT_CHARS, FORMAT_WIDTHS, 10), 8,
                   "format display font " + FORMAT_CHARS, coverage=True)]


def build():
    base = plate_canvas()
    bg = base.copy()
    for _, box, _, draw, _ in STRIPS:
        draw(bg, 0)
    out = [Bitmap(130, bg, 24, "background")] + _thumbs()
    out += [strip_bitmap(key, base, box, n, draw, role) for key, box, n, draw, role in STRIPS]
    out += _fonts()
    return Artwork(PLUGIN, out, KEYS)


# ------------------------------------------------------------------ mock-up

def _bar(s, box, v, attenuation):
    """A level bar drawn as the panel draws it for a held value v."""
    x, y, w, h = box
    db = -31.0 if v <= 0 else max(-31.0, min(0.0, 20 * math.log10(v)))
    f = (max(db, -11.0) + 11) / 11 if attenuation else (db + 31) / 31
    k = int(h * f)
    for r in range(h):
        t = r / h
        if attenuation:
            lit = r < k
            colour = (int(129 + 36 * t), int(191 + 64 * t), int(23 * t))
        else:
            lit = r >= h - k
            colour = (int(32 - 14 * t), int(191 - 73 * t), int(209 - 87 * t))
        s.fill((x, y + r, w, 1), colour if lit else (0, 0, 0))


def mockup(art):
    """A loud passage: inputs at -3 dB, 6 dB of limiting, output at the ceiling."""
    s = Surface(art[130].stored())
    for box, v in zip(INPUT_FADERS, (0.9, 0.9)):
        x, y, w, h = box
        s.copy(art[176].stored(), x, y + round((1 - v) * (h - 11)))
    x, y, w, h = RELEASE
    s.copy(art[176].stored(), x, y + round((1 - 0.45) * (h - 11)))
    for box, key, mask, v in ((THRESHOLD, 177, 184, 0.8), (THRESHOLD_RIGHT, 191, 190, 0.8), (CEILING, 177, 184, 0.97)):
        x, y, w, h = box
        s.masked(art[key].stored(), art[mask].image, x, y + round((1 - v) * (h - 11)))
    for box, v in zip(LEVEL_BARS, (0.71, 0.68, 0.89, 0.87)):
        _bar(s, box, v, False)
    for box, v in zip(ATTENUATION_BARS, (0.5, 0.46)):
        _bar(s, box, v, True)
    for key, box, frame in ((186, GANG, 1), (175, KNEE, 0), (188, DITHER, 0), (185, COMPARE, 1)):
        bx, by, bw, bh = box
        s.copy(art[key].stored(), bx, by, src=(frame * bw, 0, bw, bh))
    led = art[120].image
    for box, t in zip(INPUT_READOUTS + [RELEASE_READOUT], ("-3", "-3", "100")):
        s.text(led, LED_CHARS, LED_WIDTHS, t, box, LED)
    fmt = art[189].image
    s.text(fmt, FORMAT_CHARS, FORMAT_WIDTHS, "stereo", MODE_DISPLAY, DISPLAY_INK)
    s.text(fmt, FORMAT_CHARS, FORMAT_WIDTHS, "44100", RATE_DISPLAY, DISPLAY_INK)
    return s.image()
