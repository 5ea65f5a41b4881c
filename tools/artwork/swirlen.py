"""Swirlen, the phaser: an indigo anodised unit with a round black window
for the nine-ring band display, slim sliders, red read-outs in black
windows and lit switch keys."""

import math

from common import controls, labels, material, plate
from common.bitmap import Artwork, Bitmap, file_list
from common.canvas import Shape
from common.page import Lamps, fader_slot, thumb_centre, thumb_offset, wells
from common.preview import Mock

PLUGIN = "swirlen"
SIZE = (390, 244)

# Read-outs: text RGB(255, 128, 128) on a black brush. The ring display is
# drawn over black.
READOUT_BG = (0, 0, 0)
READOUT_INK = (255, 128, 128)
DISPLAY = (141, 45, 197, 52)

PLATE = (40, 54, 98)
PRINT = (228, 232, 242)
DIM = (160, 172, 204)
AMBER = (255, 176, 56)
GREEN = (110, 240, 110)
RED = (255, 56, 40)
ICE = (150, 210, 255)

# Trackbars: id, rectangle, vertical, minimum, maximum, position of a value
SLIDERS = {
    1030: ((17, 15, 10, 70), True, 0, 600, lambda v: -v),
    1032: ((103, 15, 10, 70), True, 0, 600, lambda v: -v),
    1034: ((15, 155, 70, 10), False, 0, 99, lambda v: v),
    1038: ((15, 190, 70, 10), False, 1, 1000, lambda v: v),
    1040: ((15, 122, 70, 10), False, 0, 60, lambda v: v),
    1042: ((179, 174, 90, 10), False, 50, 500, lambda v: v),
    1047: ((220, 194, 70, 10), False, -200, 200, lambda v: v),
}
SLIDERH = (21, 12)
SLIDERV = (12, 21)
READOUTS = {1031: (30, 66, 27, 20), 1033: (67, 66, 27, 20), 1035: (92, 137, 27, 20),
            1039: (92, 171, 27, 20), 1041: (92, 102, 27, 20), 1043: (276, 151, 44, 20),
            1048: (301, 191, 27, 20)}
INVERTS = [(38, 50), (75, 51), (5, 145)]
X10 = (244, 151, 27, 14)
ENHANCE = (156, 216, 54, 10)
MONO = (216, 216, 43, 10)
STEREO = (265, 216, 44, 10)
BYPASS = (314, 216, 43, 10)
CLIP = (350, 193, 12, 11)
NAME_PLATE = (177, 11, 120, 16)
RINGS = [(229, 67, 251, 73), (218, 64, 262, 76), (207, 61, 271, 79), (196, 60, 282, 82),
         (185, 57, 293, 85), (174, 54, 304, 88), (163, 51, 316, 91), (152, 48, 327, 94),
         (141, 45, 338, 97)]

KEYS = ["backgroud", "x10", "mono", "stereo", "bypass", "enhance", "invert", "sliderh", "sliderv", "red"]


def files():
    return file_list(PLUGIN, KEYS)


def _visible_thumb(vertical):
    # The thumb is two pixels wider than its 10-pixel control; the page cuts
    # that off, so the groove follows the part that shows.
    return (10, SLIDERV[1]) if vertical else (SLIDERH[0], 10)


def _centre(sid, value):
    (x, y, w, h), vertical, lo, hi, to_pos = SLIDERS[sid]
    tw, th = _visible_thumb(vertical)
    if vertical:
        return thumb_centre(to_pos(value), lo, hi, y, h, th)
    return thumb_centre(to_pos(value), lo, hi, x, w, tw)


_t = labels.printer(PRINT)


def _phase_mark(c, x, y, lit):
    """The polarity switch: a round lens carrying the phase sign."""
    controls.led(c, x + 5.5, y + 5.5, 4.2, AMBER, lit)
    ink = (40, 24, 6) if lit else (170, 176, 196)
    s = Shape.around((x, y, x + 11, y + 11))
    s.circle(x + 5.5, y + 5.5, 2.6).circle(x + 5.5, y + 5.5, 1.8, fill=0)
    s.line([(x + 3.1, y + 8.2), (x + 7.9, y + 2.8)], 0.8)
    c.lay(s.mask(), ink)


def _sliders(c):
    for sid, ((x, y, w, h), vertical, lo, hi, _) in SLIDERS.items():
        fader_slot(c, (x, y, w, h), _visible_thumb(vertical), vertical, floor=(6, 6, 10))
    # level sliders: dB marks on their outer sides
    for sid, at, ln, anchor, nx in ((1030, 15.5, -3, "rm", 10), (1032, 114.5, 3, "lm", 120)):
        ys = [_centre(sid, -v * 10) for v in range(0, 61, 10)]
        controls.ticks(c, ys, "y", at, ln, DIM, 1.0)
        for v, yy in zip(range(0, 61, 20), ys[::2]):
            _t(c, (nx, yy), "0" if v == 0 else f"-{v}", anchor, DIM, 6)
    _t(c, (22, 92), "DRY", size=7)
    _t(c, (108, 92), "WET", size=7)
    for sid, values, ends in ((1040, range(0, 61, 10), ("0", "6")), (1034, range(0, 100, 11), ("0", "99")),
                              (1038, (1, 10, 100, 1000), ("0.01", "10")), (1042, range(50, 501, 50), None),
                              (1047, range(-200, 201, 50), ("-20", "+20"))):
        (x, y, w, h), *_ = SLIDERS[sid]
        xs = [_centre(sid, v) for v in values]
        controls.ticks(c, xs, "x", y + 11, 2, DIM, 1.0)
    _t(c, (50, 114), "DEPTH", size=7, spacing=0.5)
    _t(c, (52, 147), "FEEDBACK", size=7, spacing=0.5)
    _t(c, (50, 182), "RATE", size=7, spacing=0.5)
    _t(c, (182, 165), "FREQUENCY", "lm", size=7, spacing=0.5)
    _t(c, (215, 199), "GAIN", "rm", size=7, spacing=0.5)
    _t(c, (323, 161), "Hz", "lm", DIM, 6, "condensed")
    _t(c, (17, 137), "0", "lm", DIM, 6)
    _t(c, (83, 137), "6", "rm", DIM, 6)
    _t(c, (15, 207), "0.01", "lm", DIM, 6)
    _t(c, (85, 207), "10", "rm", DIM, 6)


def _display(c):
    x, y, w, h = DISPLAY
    # a bezel round the black window the rings are painted into
    plate.inlay(c, (x - 9, y - 7, w + 18, h + 14), 8, (20, 24, 40), border_dark=0.5, border_light=1.5)
    plate.recess(c, (x - 3, y - 3, w + 6, h + 6), 6, fill=(0, 0, 0), depth=0.5, rim=1.5)
    c.fill(DISPLAY, (0, 0, 0))
    labels.text(c, (x + 4, y + h + 10), "BAND  ENERGY", "condensed", 6, DIM, "lm", 0.6)
    labels.text(c, (x + w - 4, y + h + 10), "LOW \u2192 HIGH: CENTRE \u2192 EDGE", "condensed", 6, DIM, "rm", 0.3)


def _name_plate(c):
    x, y, w, h = NAME_PLATE
    plate.inlay(c, NAME_PLATE, 2, (206, 210, 218), border_dark=0.4, border_light=1.3)
    labels.logo(c, (x + 8, y + h / 2 + 0.5), "SWIRLEN", "serif-bold-italic", 12, (26, 34, 72), "lm")
    labels.text(c, (x + w - 6, y + h / 2 + 0.5), "VELMORA", "condensed-bold", 6, (70, 80, 120), "rm", 1.0)


def _keys(c, lit=()):
    controls.key(c, X10, "x 10", AMBER, "x10" in lit, size=7)
    controls.key(c, ENHANCE, "ENHANCE", ICE, "enhance" in lit, size=6, spacing=0.5)
    controls.key(c, MONO, "MONO", GREEN, "mono" in lit, size=6, spacing=0.5)
    controls.key(c, STEREO, "STEREO", GREEN, "stereo" in lit, size=6, spacing=0.5)
    controls.key(c, BYPASS, "BYPASS", RED, "bypass" in lit, size=6, spacing=0.5)


def plate_canvas():
    c = material.anodised(*SIZE, PLATE, seed=244, light=(1.12, 0.88))
    plate.edge_light(c, (0, 0, *SIZE), 1.4, 0.5, 2)
    for sx, sy in ((6, 6), (383, 6), (6, 237), (383, 237)):
        plate.screw(c, sx, sy, 3.2, angle=(sx + sy) % 90, head=(170, 174, 186))
    _name_plate(c)
    _display(c)
    _sliders(c)
    for x, y in INVERTS:
        _phase_mark(c, x, y, False)
    _t(c, (43.5, 44), "\u00d8", size=7)
    _t(c, (80.5, 45), "\u00d8", size=7)
    _keys(c)
    _t(c, (356, 186), "CLIP", size=6, spacing=0.5)
    controls.led(c, CLIP[0] + 6, CLIP[1] + 5.5, 3.6, RED, False)
    _t(c, (365, 60), "FOUR", size=6, spacing=0.8, colour=DIM)
    _t(c, (365, 69), "STAGE", size=6, spacing=0.8, colour=DIM)
    _t(c, (365, 78), "PHASER", size=6, spacing=0.8, colour=DIM)
    for box in READOUTS.values():
        controls.window(c, box, READOUT_BG, bezel=2)
    plate.rule(c, (134.5, 108), (134.5, 232))
    plate.rule(c, (141, 140.5), (384, 140.5))
    wells(c, READOUTS.values(), READOUT_BG)
    c.fill(DISPLAY, (0, 0, 0))
    return c


def _thumbs():
    return [Bitmap("sliderh", controls.fader_cap(*SLIDERH, False, "silver", shadow=2, ridges=3), 8,
                   "thumb of the horizontal sliders"),
            Bitmap("sliderv", controls.fader_cap(*SLIDERV, True, "silver", shadow=2, ridges=3), 8,
                   "thumb of the vertical sliders")]


def build():
    c = plate_canvas()
    bg = Bitmap("backgroud", c, 8, "background", reserved=[READOUT_BG], regions=[(NAME_PLATE, 24)])
    lamps = Lamps(c, bg)
    x, y = INVERTS[0]
    out = [bg, lamps.bitmap("x10", X10, lambda k: _keys(k, ("x10",)), "x 10"),
           lamps.bitmap("mono", MONO, lambda k: _keys(k, ("mono",)), "MONO"),
           lamps.bitmap("stereo", STEREO, lambda k: _keys(k, ("stereo",)), "STEREO"),
           lamps.bitmap("bypass", BYPASS, lambda k: _keys(k, ("bypass",)), "BYPASS"),
           lamps.bitmap("enhance", ENHANCE, lambda k: _keys(k, ("enhance",)), "ENHANCE"),
           lamps.bitmap("invert", (x, y, 11, 11), lambda k: _phase_mark(k, x, y, True), "polarity inverted"),
           *_thumbs(),
           lamps.bitmap("red", CLIP, lambda k: controls.led(k, CLIP[0] + 6, CLIP[1] + 5.5, 3.6, RED, True), "clip lamp")]
    return Artwork(PLUGIN, out, KEYS)


# ------------------------------------------------------------------ mock-up

MIDS = [(26, 199, 0)] * 4 + [(0, 124, 0)] * 3 + [(124, 0, 196)] * 2


def ring_colour(level, mid):
    """A band's colour for a level, as the page computes it."""
    full = (255, 0, 0)
    out = []
    for m, f in zip(mid, full):
        if level == 0:
            v = 0
        elif level <= 0.5:
            v = math.trunc(level * 2 * m)
        else:
            v = (math.trunc((level - 0.5) * 2 * f) + math.trunc((1 - level) * 2 * m)) // 2
        out.append(255 if v > 254 else 0 if v < 1 else v)
    return tuple(out)


def mockup(art):
    """The default program with a mono input (MONO and STEREO shown), the
    rings lit by a running signal and the clip lamp on."""
    m = Mock(art["backgroud"].stored())
    values = {1030: -10, 1032: -60, 1034: 60, 1038: 10, 1040: 40, 1042: 100, 1047: 0}
    for sid, v in values.items():
        (x, y, w, h), vertical, lo, hi, to_pos = SLIDERS[sid]
        if vertical:
            m.blit(art["sliderv"].stored(), x, y + thumb_offset(to_pos(v), lo, hi, h, SLIDERV[1]), clip=(x, y, w, h))
        else:
            m.blit(art["sliderh"].stored(), x + thumb_offset(to_pos(v), lo, hi, w, SLIDERH[0]), y, clip=(x, y, w, h))
    for key, (x, y) in (("invert", INVERTS[1]), ("invert", INVERTS[2])):
        m.blit(art[key].stored(), x, y)
    for key, box in (("stereo", STEREO), ("red", CLIP)):
        m.blit(art[key].stored(), box[0], box[1])
    texts = {1031: "-1.0", 1033: "-6.0", 1035: "60", 1039: "0.10", 1041: "4.0", 1043: "100", 1048: "0.0"}
    for rid, t in texts.items():
        m.static_text(READOUTS[rid], t, READOUT_INK, READOUT_BG)
    levels = [0.2, 0.45, 0.6, 0.8, 0.55, 0.4, 0.3, 0.5, 0.15]
    for band in range(8, -1, -1):
        m.ellipse(RINGS[band], ring_colour(levels[band], MIDS[band]))
    return m
