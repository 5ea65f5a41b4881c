"""Tavelin, the compressor: a one-unit graphite front between brushed rack
ears, blue LED read-outs in smoked windows, slim faders, a back-lit needle
meter and a four-way meter selector."""

import math

from common import controls, labels, ledfont, material, plate, textfont
from common.bitmap import Artwork, Bitmap, file_list
from common.canvas import Mask, Shape
from common.editor import Surface, draw_needle, needle_degrees, strip_bitmap
import numpy as np

PLUGIN = "tavelin"
SIZE = (650, 135)

# The read-outs' colour, as the editor's tinted copy lays it on: red 58,
# green 193, blue 248.
LED = (58, 193, 248)
NEEDLE = (0, 0, 0)

PLATE = (54, 56, 60)
EAR = (150, 152, 156)
PRINT = (226, 226, 220)
DIM = (150, 152, 154)
WINDOW = (8, 10, 14)
LAMP = (70, 196, 255)
GR_LAMP = (255, 120, 40)

# Faders: parameter, rectangle, thumb, vertical
FADERS = {
    "InputGain": ((61, 28, 20, 67), 132, True),
    "Threshold": ((112, 34, 105, 15), 131, False),
    "OutputGain": ((112, 50, 105, 15), 131, False),
    "Attack": ((283, 35, 20, 70), 132, True),
    "Release": ((307, 35, 20, 70), 132, True),
    "Ratio": ((387, 35, 20, 70), 132, True),
    "Ceiling": ((416, 35, 20, 70), 132, True),
}
THUMB_SIZE = {132: (20, 9), 131: (9, 15)}
READOUTS = {
    "InputGain": (35, 41, 20, 15), "Threshold": (223, 30, 20, 15), "OutputGain": (223, 47, 20, 15),
    "Attack": (283, 19, 20, 14), "Release": (306, 19, 24, 14), "Ratio": (382, 19, 28, 14),
    "Ceiling": (416, 19, 20, 14),
}
KNEE = (188, 82, 65, 25)            # strip 122: frame 0 soft, 1 hard
KNEE_ITEMS = [(193, 89, 17, 20), (234, 89, 17, 20)]
DETECTOR = (93, 84, 64, 8)          # strip 174: frame 0 peak, 1 RMS
DETECTOR_ITEMS = [(93, 84, 25, 8), (130, 84, 25, 8)]
AUTO = (342, 47, 11, 35)            # strip 127
WALL = (414, 107, 16, 8)            # strip 173
METER_MODE = (575, 25, 28, 74)      # strip 123: frames OFF, OUT, IN, GR
METER_MODE_ITEMS = [(577, 80), (577, 64), (577, 50), (577, 36)]
METER = (464, 31, 98, 55)
PIVOT = (510, 118)
NEEDLE_LENGTH = 63

LED_CHARS = "+-.0123456789k"
LED_WIDTHS = [5, 3, 3, 5, 5, 5, 4, 5, 5, 5, 5, 4, 5, 6]
TEXT_CHARS = " !\"&'()*,+-./0123456789:?ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
TEXT_WIDTHS = ([6, 3, 4, 7, 3, 3, 4, 4, 3, 7, 4, 2, 3, 7, 5, 7] + [6] * 7 + [3, 6]
               + [8, 7, 8, 9, 7, 7, 9, 7, 3, 6, 7, 7, 9, 7, 9, 7, 9, 8, 7, 7, 8, 7, 10, 7, 8, 7]
               + [6, 6, 6, 6, 6, 3, 6, 6, 2, 3, 5, 3, 9, 6, 6, 6, 6, 4, 6, 3, 6, 5, 8, 6, 5, 5])

KEYS = [130, 132, 131, 122, 174, 127, 173, 123, 120, 175]


def files():
    return file_list(PLUGIN, KEYS)


# ------------------------------------------------------------------ geometry

def thumb_centre(name, v):
    """Centre of a fader's thumb for the position v (0..1), as the editor places it."""
    (x, y, w, h), thumb, vertical = FADERS[name]
    tw, th = THUMB_SIZE[thumb]
    if vertical:
        return y + round((1 - v) * (h - th)) + th / 2
    return x + round(v * (w - tw)) + tw / 2


def _linear(v, lo, hi):
    return (v - lo) / (hi - lo)


def _log_position(v, lo, hi, base):
    return math.log10((v - lo) / (hi - lo) * (base - 1) + 1) / math.log10(base)


def meter_degrees(db):
    """Needle angle for a steady level in dB (the meter shows it 3 dB down)."""
    return needle_degrees(0.70794576 * 10 ** (db / 20))


# ------------------------------------------------------------------ drawing

_t = labels.printer(PRINT)


def _slot(c, name):
    (x, y, w, h), thumb, vertical = FADERS[name]
    tw, th = THUMB_SIZE[thumb]
    if vertical:
        cx = x + tw / 2
        controls.slot(c, (round(cx - 1.5), y + 2, 3, h - 4), floor=(4, 4, 6))
    else:
        cy = y + th / 2
        controls.slot(c, (x + 2, round(cy - 1.5), w - 4, 3), floor=(4, 4, 6))


def _vertical_scale(c, name, marks, side, numbers=True, size=6):
    (x, y, w, h), thumb, _ = FADERS[name]
    at, ln = (x + w + 1, 3) if side == "right" else (x - 1, -3)
    ys = [thumb_centre(name, p) for p, _ in marks]
    controls.ticks(c, ys, "y", at, ln, DIM, 1.0)
    if numbers:
        for (p, text), yy in zip(marks, ys):
            if text:
                if side == "right":
                    _t(c, (at + ln + 2, yy), text, "lm", DIM, size)
                else:
                    _t(c, (at + ln - 2, yy), text, "rm", DIM, size)


def _horizontal_scale(c, name, marks, side):
    (x, y, w, h), thumb, _ = FADERS[name]
    at, ln = (y - 1, -2) if side == "above" else (y + h + 1, 2)
    xs = [thumb_centre(name, p) for p, _ in marks]
    controls.ticks(c, xs, "x", at, ln, DIM, 1.0)
    for (p, text), xx in zip(marks, xs):
        if text:
            _t(c, (xx, at + ln * 2.9), text, "mm", DIM, 6)


def _readout(c, name):
    controls.window(c, READOUTS[name], WINDOW, bezel=2, glass=True)


def _ears(c):
    for x in (0, 626):
        ear = material.brushed(24, SIZE[1], EAR, seed=130 + x)
        c.paste(ear, x, 0)
        plate.edge_light(c, (x, 0, 24, SIZE[1]), 1.25, 0.6, 1)
        for yy in (20, 115):
            # oblong mounting slot with a rack screw in it
            slot = Shape(x, yy - 8, 24, 16).rounded((x + 5, yy - 5, x + 19, yy + 5), 5).mask()
            c.lay(slot, (18, 18, 20))
            plate.screw(c, x + 12, yy, 4.2, angle=35 + x % 40, head=(176, 176, 180))
    # the seams between ears and front
    for x in (24, 625):
        c.shade(Mask(np.ones((SIZE[1], 1)), x, 0), 0.35)


def _branding(c):
    labels.logo(c, (34, 119), "TAVELIN", "condensed-bold-oblique", 17, PRINT, "lm", 1.0)
    _t(c, (118, 114), "VELMORA", "lm", LED, 7, spacing=1.5)
    _t(c, (118, 124), "STEREO COMPRESSOR", "lm", DIM, 6, "condensed", spacing=0.8)


def _input(c):
    _slot(c, "InputGain")
    _t(c, (71, 20), "IN", size=8)
    # (the lowest mark goes unnumbered: the PEAK lamp sits beside it)
    marks = [(_linear(v, -3000, 3000), (f"{v // 100:+d}" if v else "0") if v > -3000 else None)
             for v in range(3000, -3001, -1000)]
    _vertical_scale(c, "InputGain", marks, "right")
    _readout(c, "InputGain")


def _threshold_out(c):
    for n in ("Threshold", "OutputGain"):
        _slot(c, n)
    _t(c, (164.5, 14), "THRESHOLD", size=8, spacing=1.0)
    _horizontal_scale(c, "Threshold", [(_linear(v, -6000, 0), str(v // 100)) for v in range(-6000, 1, 1000)], "above")
    _horizontal_scale(c, "OutputGain", [(_linear(v, -3000, 3000), f"{v // 100:+d}" if v else "0") for v in range(-3000, 3001, 1000)], "below")
    _t(c, (164.5, 80), "OUT", size=7, spacing=1.0)
    for n in ("Threshold", "OutputGain"):
        _readout(c, n)
    _t(c, (246, 38), "dB", "lm", DIM, 6, "condensed")
    _t(c, (246, 55), "dB", "lm", DIM, 6, "condensed")


def _detector(c, frame=None):
    for i, (x, y, w, h) in enumerate(DETECTOR_ITEMS):
        controls.rect_led(c, (x + 1, y + 1, w - 2, h - 2), LAMP, frame == i, radius=1)


def _detector_labels(c):
    _t(c, (105.5, 99), "PEAK", size=7)
    _t(c, (142.5, 99), "RMS", size=7)


def _knee(c, frame=None):
    for i, (x, y, w, h) in enumerate(KNEE_ITEMS):
        controls.key(c, (x, y + 1, w, h - 3), "", LAMP, frame == i, radius=1.5)
        controls.led(c, x + w / 2, y + 6.5, 1.8, LAMP, frame == i, bezel=False)


def _knee_labels(c):
    _t(c, (201.5, 85), "SOFT", size=6)
    _t(c, (242.5, 85), "HARD", size=6)
    _t(c, (222, 99), "KNEE", size=7)


def _auto(c, on):
    x, y, w, h = AUTO
    controls.key(c, AUTO, "", LAMP, on, radius=2)
    controls.led(c, x + w / 2, y + 6, 2.0, LAMP, on, bezel=False)
    for i in range(4):
        c.shade(Mask(np.ones((1, w - 4)), x + 2, y + 16 + 4 * i), 0.7 if not on else 0.85)


def _wall(c, on):
    x, y, w, h = WALL
    controls.rect_led(c, (x + 1, y + 1, w - 2, h - 2), LAMP, on, radius=1)


def _times(c):
    for n in ("Attack", "Release"):
        _slot(c, n)
        _readout(c, n)
    # attack and release times are logarithmic: marks at whole decades
    a_marks = [(_log_position(v, 10, 50000, 500), None) for v in (10, 100, 1000, 10000, 50000)]
    r_marks = [(_log_position(v, 500, 500000, 500), None) for v in (500, 5000, 50000, 500000)]
    _vertical_scale(c, "Attack", a_marks, "left", numbers=False)
    _vertical_scale(c, "Release", r_marks, "right", numbers=False)
    _t(c, (293, 112), "ATTACK", size=7)
    _t(c, (317, 122), "RELEASE", size=7)
    _t(c, (347.5, 40), "AUTO", size=7)


def _ratio(c):
    _slot(c, "Ratio")
    _readout(c, "Ratio")
    marks = [(math.log10(r) / math.log10(30), str(r)) for r in (1, 2, 3, 5, 10, 20, 30)]
    _vertical_scale(c, "Ratio", marks, "left")
    _t(c, (397, 112), "RATIO", size=7)


def _ceiling(c):
    _slot(c, "Ceiling")
    _readout(c, "Ceiling")
    marks = [(_linear(v, -6000, 0), str(v // 100)) for v in range(0, -6001, -2000)]
    _vertical_scale(c, "Ceiling", marks, "right")
    _t(c, (422, 124), "WALL", size=7)
    _t(c, (433, 111.5), "IN", "lm", size=7)


def _meter(c):
    x, y, w, h = METER
    housing = (x - 8, y - 8, w + 16, h + 40)
    plate.inlay(c, housing, 4, (26, 26, 30), border_dark=0.45, border_light=1.5)
    plate.recess(c, (x - 2, y - 2, w + 4, h + 2), 2, fill=(12, 12, 14), depth=0.5, rim=1.2)
    controls.meter_face(c, (x, y, w, h), paper=(246, 222, 170), vignette=0.8, light=(1.04, 0.86))
    centre = (PIVOT[0] + 0.5, PIVOT[1] + 0.5)
    ink = (40, 30, 24)
    red = (196, 36, 24)
    levels = [(-10, "10"), (-7, "7"), (-5, "5"), (-3, "3"), (-2, None), (-1, "1"), (0, "0"), (1, "1"), (2, None), (3, "3")]
    black = [(meter_degrees(d), None, True) for d, _ in levels if d <= 0]
    # the scale lies just under the needle's tip (radius 63)
    controls.arc_scale(c, centre, 57, black, ink, tick=(3.0, 5.0), width=1.1, arc_width=1.0)
    controls.arc_band(c, centre, 58.5, meter_degrees(3), meter_degrees(0), 3.0, red)
    controls.arc_scale(c, centre, 57, [(meter_degrees(d), None, True) for d in (1, 2, 3)], red,
                       tick=(3.0, 5.0), width=1.1, arc=False)
    for d, text in levels:
        if text:
            a = math.radians(meter_degrees(d))
            _t(c, (centre[0] + math.cos(a) * 68, centre[1] - math.sin(a) * 68), text, "mm",
               red if d > 0 else ink, 7)
    # the rest position of the needle
    a = math.radians(needle_degrees(0.1))
    s = Shape.around((x, y, x + w, y + h)).circle(centre[0] + math.cos(a) * 59, centre[1] - math.sin(a) * 59, 1.3)
    c.lay(s.mask(), ink)
    _t(c, (472, 41), "\u2013", "mm", ink, 8)
    _t(c, (554, 41), "+", "mm", red, 8)
    _t(c, (550, 79), "dB", "mm", ink, 7)  # clear of the needle's sweep
    _t(c, (513, 38), "VELMORA", "mm", (150, 120, 90), 6, "condensed", spacing=1.2)
    # the shroud over the pivot
    shroud = (x - 2, y + h, w + 4, 10)
    c.fill(shroud, (20, 20, 24))
    c.lay(Mask(np.ones((1, w + 4)), x - 2, y + h), (90, 90, 96))
    _t(c, (x + w / 2, y + h + 14), "GAIN  REDUCTION  \u00b7  LEVEL", "mm", DIM, 6, "condensed", spacing=0.4)


def _meter_mode(c, frame=None):
    x, y, w, h = METER_MODE
    for i, (ix, iy) in enumerate(METER_MODE_ITEMS):
        hue = GR_LAMP if i == 3 else LAMP
        controls.key(c, (ix, iy, 18, 13), "", hue, frame == i, radius=1.5)


def _meter_mode_labels(c):
    _t(c, (589, 16), "METER", size=7, spacing=0.6)
    for (ix, iy), text in zip(METER_MODE_ITEMS, ("OFF", "OUT", "IN", "GR")):
        _t(c, (606, iy + 6.5), text, "lm", size=7)


# The switch strips: each frame is drawn on the plate without its control.
STRIPS = [
    (122, KNEE, 2, lambda k, i: _knee(k, i), "KNEE: soft, hard"),
    (174, DETECTOR, 2, lambda k, i: _detector(k, i), "detector: PEAK, RMS"),
    (127, AUTO, 2, lambda k, i: _auto(k, i == 1), "AUTO release: off, on"),
    (173, WALL, 2, lambda k, i: _wall(k, i == 1), "WALL: off, IN"),
    (123, METER_MODE, 4, lambda k, i: _meter_mode(k, i), "METER: OFF, OUT, IN, GR"),
]


def plate_canvas():
    c = material.anodised(*SIZE, PLATE, seed=130, light=(1.1, 0.9))
    _ears(c)
    plate.edge_light(c, (25, 0, 600, SIZE[1]), 1.2, 0.6, 1)
    _branding(c)
    _input(c)
    _threshold_out(c)
    _detector_labels(c)
    _knee_labels(c)
    _times(c)
    _ratio(c)
    _ceiling(c)
    _meter(c)
    _meter_mode_labels(c)
    # engraved rules between the sections
    for x in (269.5, 369.5, 451.5):
        plate.rule(c, (x, 10), (x, 126))
    return c


def _thumbs():
    vertical = controls.fader_cap(20, 9, True, "silver", ridges=1)
    horizontal = controls.fader_cap(9, 15, False, "silver", ridges=1)
    return [Bitmap(132, vertical, 24, "thumb of the vertical faders"),
            Bitmap(131, horizontal, 24, "thumb of the horizontal faders")]


def _fonts():
    led = ledfont.strip(LED_CHARS, LED_WIDTHS, 7)
    text = textfont.strip(TEXT_CHARS, TEXT_WIDTHS, 11, "arial-bold", 11, 9)
    return [Bitmap(120, led, 8, "LED read-out font " + LED_CHARS, coverage=True),
            Bitmap(175, text, 8, "77-character text font", coverage=True)]


def build():
    base = plate_canvas()
    bg = base.copy()
    for _, box, _, draw, _ in STRIPS:
        draw(bg, None)
    out = [Bitmap(130, bg, 24, "background")] + _thumbs()
    out += [strip_bitmap(key, base, box, n, draw, role) for key, box, n, draw, role in STRIPS]
    out += _fonts()
    return Artwork(PLUGIN, out, KEYS)


def mockup(art):
    """The panel at its defaults with a few settings moved, the meter showing
    gain reduction and read-outs in the LED font."""
    s = Surface(art[130].stored())
    positions = {"InputGain": 0.55, "Threshold": 0.7, "OutputGain": 0.6, "Attack": 0.632,
                 "Release": 0.43, "Ratio": 0.473, "Ceiling": 0.95}
    texts = {"InputGain": "3", "Threshold": "-18", "OutputGain": "6", "Attack": "50",
             "Release": "100", "Ratio": "5", "Ceiling": "-3"}
    for name, v in positions.items():
        (x, y, w, h), thumb, vertical = FADERS[name]
        tw, th = THUMB_SIZE[thumb]
        img = art[thumb].stored()
        if vertical:
            s.copy(img, x, y + round((1 - v) * (h - th)))
        else:
            s.copy(img, x + round(v * (w - tw)), y)
    for key, box, frame in ((122, KNEE, 0), (174, DETECTOR, 1), (127, AUTO, 1), (173, WALL, 0),
                            (123, METER_MODE, 3)):
        x, y, w, h = box
        s.copy(art[key].stored(), x, y, src=(frame * w, 0, w, h))
    font = art[120].image
    for name, t in texts.items():
        s.text(font, LED_CHARS, LED_WIDTHS, t, READOUTS[name], LED)
    draw_needle(s, PIVOT, NEEDLE_LENGTH, METER[1] + METER[3], 0.70794576 * 0.6, NEEDLE)
    return s.image()
