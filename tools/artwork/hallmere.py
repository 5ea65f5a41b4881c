"""Hallmere, the plate reverb: a black anodised rack unit with silver print,
red read-outs in black windows, a cream level meter, four vertical faders,
an OUT section of two horizontal faders and two pointer knobs."""

import math

from common import controls, labels, material, plate
from common.bitmap import Artwork, Bitmap, file_list
from common.canvas import Shape
from common.page import Lamps, fader_slot, knob_centre, knob_line, thumb_centre, thumb_offset, wells
from common.preview import Mock, needle

PLUGIN = "hallmere"
SIZE = (614, 136)

# The page's read-out brush is black; text RGB(255, 64, 64).
READOUT_BG = (0, 0, 0)
READOUT_INK = (255, 64, 64)
NEEDLE = (0, 0, 0)

PLATE = (30, 30, 33)
EAR = (46, 46, 50)
PRINT = (206, 206, 210)
DIM = (150, 150, 156)
RED = (224, 52, 40)
AMBER = (255, 170, 50)

# Faders: id, rectangle, minimum, maximum, vertical; position of a value
FADERS = {
    1031: ((288, 39, 12, 82), 0, 100, True, lambda v: 100 - v),
    1028: ((322, 39, 12, 82), 0, 100, True, lambda v: 100 - v),
    1012: ((355, 39, 12, 82), 0, 99, True, lambda v: 99 - v),
    1014: ((390, 39, 12, 82), 0, 199, True, lambda v: 200 - v),
    1005: ((430, 34, 108, 16), -600, 60, False, lambda v: v),
    1003: ((430, 53, 108, 16), -600, 60, False, lambda v: v),
}
TRACK = (12, 28)    # "track": thumb of the vertical faders
TRACK2 = (27, 15)   # "track2": thumb of the horizontal faders
INPUT_KNOB = (36, 54, 36, 30)
COLOUR_KNOB = (458, 77, 24, 30)
READOUTS = {1017: (282, 17, 21, 14), 1016: (316, 17, 21, 14), 1013: (351, 17, 21, 14),
            1015: (385, 17, 21, 14), 1018: (567, 30, 21, 16), 1019: (567, 48, 21, 16),
            1011: (71, 108, 21, 16)}
LAMP_IN = (244, 39, 21, 10)
LAMP_OUT = (244, 54, 21, 10)
LAMP_32 = (529, 82, 16, 18)
LAMP_64 = (546, 82, 16, 18)
LAMP_BYPASS = (33, 16, 47, 17)
PLATE_SMALL = (126, 7, 76, 6)
PLATE_NAME = (514, 114, 65, 13)
METER_FACE = (120, 20, 96, 80)
PIVOT = (164, 81)
NEEDLE_LENGTH = 56

KEYS = ["backgroud", "backgroud256", "track", "track2", "in", "out", "32", "64", "bypass"]


def files():
    return file_list(PLUGIN, KEYS)


# ------------------------------------------------------------------ arithmetic

_SCALE = [(-19, -10, -10, -18, 0.2), (-9, -7, -7, -16, 2 / 3), (-6, -5, -5, -13, 1.5),
          (-4, -3, -3, -10, 1.5), (-2, -1, -1, -7, 1.5), (0, 0, 0, -4, 3), (1, 1, 1, -1.5, 2.5),
          (2, 2, 2, 1, 2.5)]


def needle_degrees(m):
    """The page's needle angle for a settled level m in dB."""
    k = math.trunc(m)
    u = m
    for lo, hi, e, f, s in _SCALE:
        if lo <= k <= hi:
            u = f + (m - e) * s
    return (3 - u) * 4.521739 + 38


def knob_degrees(position, minimum, maximum):
    return (position - minimum + 1) * 270 / (maximum - minimum + 1) - 45


def _fader_centre(fid, value):
    (x, y, w, h), lo, hi, vertical, to_pos = FADERS[fid]
    if vertical:
        return thumb_centre(to_pos(value), lo, hi, y, h, TRACK[1])
    return thumb_centre(to_pos(value), lo, hi, x, w, TRACK2[0])


# ------------------------------------------------------------------ drawing

_t = labels.printer(PRINT)


def _ears(c):
    for x, w in ((0, 26), (592, 22)):
        ear = material.anodised(w, SIZE[1], EAR, seed=200 + x)
        c.paste(ear, x, 0)
        plate.edge_light(c, (x, 0, w, SIZE[1]), 1.35, 0.5, 1)
        for yy in (22, 114):
            mid = x + w / 2
            slot = Shape(x, yy - 8, w, 16).rounded((mid - 7, yy - 5, mid + 7, yy + 5), 5).mask()
            c.lay(slot, (8, 8, 9))
            plate.screw(c, mid, yy, 4.0, angle=20 + x % 50, head=(160, 160, 164))


def _knob(c, box, marks, labels_at, radius):
    cx, cy = knob_centre(box)
    ccx, ccy = cx + 0.5, cy + 0.5
    controls.dial_scale(c, ccx, ccy, radius + 3.5, [m for m in marks], DIM, length=2.5, width=1.0,
                        major=tuple(labels_at))
    for a, text in labels_at.items():
        t = math.radians(a)
        _t(c, (ccx + math.cos(t) * (radius + 10), ccy - math.sin(t) * (radius + 10)), text, "mm", DIM, 6)
    controls.knob_body(c, ccx, ccy, radius, cap=(214, 214, 216), skirt=(60, 60, 66), skirt_width=2.5)


def _input_knob(c):
    def deg(db):
        return knob_degrees(60 - db * 10, 0, 660)
    marks = [deg(d) for d in range(-60, 7, 6)] + [deg(6)]
    texts = {deg(6): "+6", deg(0): "0", deg(-12): "-12", deg(-24): "-24", deg(-36): "-36", deg(-60): "-60"}
    _knob(c, INPUT_KNOB, marks, texts, 12.5)
    _t(c, (54, 100), "INPUT", size=7, spacing=0.8)


def _colour_knob(c):
    def deg(v):
        return knob_degrees(100 - v, 0, 99)
    marks = [deg(v) for v in range(1, 101, 11)] + [deg(100)]
    _knob(c, COLOUR_KNOB, marks, {deg(1): "0", deg(100): "10"}, 9.5)
    _t(c, (470, 124), "COLOUR", size=6, spacing=0.6)


def _meter(c):
    x, y, w, h = METER_FACE
    plate.inlay(c, (x - 5, y - 5, w + 10, h + 10), 3, (12, 12, 14), border_dark=0.5, border_light=1.6)
    controls.meter_face(c, METER_FACE, paper=(242, 226, 186), vignette=0.8)
    centre = (PIVOT[0] + 0.5, PIVOT[1] + 0.5)
    ink = (34, 28, 24)
    red = (190, 30, 22)
    levels = [(-20, "20"), (-10, "10"), (-7, "7"), (-5, "5"), (-3, "3"), (-1, "1"), (0, "0"),
              (1, "1"), (2, "2"), (3, "3")]
    major = [(needle_degrees(d), None, True) for d, _ in levels if d <= 0]
    minor = [(needle_degrees(d), None, False) for d in (-15, -8.5, -6, -4, -2, -0.5)]
    controls.arc_scale(c, centre, 42, major + minor, ink, tick=(2.5, 4.5), width=1.1, arc_width=0.9)
    controls.arc_band(c, centre, 43.5, needle_degrees(3), needle_degrees(0), 3.0, red)
    controls.arc_scale(c, centre, 42, [(needle_degrees(d), None, True) for d in (0.5, 1, 1.5, 2, 2.5, 3)],
                       red, tick=(2.5, 4.5), width=1.1, arc=False)
    for d, text in levels:
        a = math.radians(needle_degrees(d))
        r = 51.5 if d not in (-20, 3) else 49
        _t(c, (centre[0] + math.cos(a) * r, centre[1] - math.sin(a) * r), text, "mm",
           red if d > 0 else ink, 7)
    _t(c, (128, 28), "\u2013", "mm", ink, 8)
    _t(c, (208, 28), "+", "mm", red, 8)
    # "dB" and the maker's mark lie below the pivot, where the needle never goes
    _t(c, (146, 91), "dB", "mm", ink, 7)
    _t(c, (188, 91), "PEAK", "mm", (110, 92, 80), 6, "condensed", spacing=0.6)
    hub_box = (PIVOT[0] - 7, PIVOT[1] - 7, PIVOT[0] + 8, PIVOT[1] + 8)
    c.lay(Shape.around(hub_box).circle(centre[0], centre[1], 4.5).mask(), (24, 22, 22))
    c.lay(Shape.around(hub_box).circle(centre[0] - 1, centre[1] - 1, 1.6).mask(), (130, 126, 124), 0.6)
    # meter source keys with their printed box
    for box, text in ((LAMP_IN, "IN"), (LAMP_OUT, "OUT")):
        controls.key(c, box, text, AMBER, False, size=7)
    _t(c, (254.5, 31), "METER", size=6, spacing=0.5)


def _name_plates(c):
    x, y, w, h = PLATE_SMALL
    plate.inlay(c, PLATE_SMALL, 1, (150, 150, 154), border_dark=0.4, border_light=1.3)
    _t(c, (x + w / 2, y + 3), "VELMORA  REVERB", "mm", (26, 26, 28), 6, "condensed-bold", spacing=0.6)
    x, y, w, h = PLATE_NAME
    brushed = material.brushed(w, h, (176, 176, 180), seed=114)
    c.paste(brushed, x, y)
    plate.edge_light(c, PLATE_NAME, 1.3, 0.45, 1)
    labels.logo(c, (x + w / 2, y + h / 2 + 0.5), "HALLMERE", "serif-bold", 9, (22, 22, 26), "mm")


def _faders(c):
    for fid, ((x, y, w, h), lo, hi, vertical, _) in FADERS.items():
        fader_slot(c, (x, y, w, h), TRACK if vertical else TRACK2, vertical, floor=(4, 4, 5))
    # a shared 0..10 scale between the vertical faders
    for fid, text in ((1031, "PREDELAY"), (1028, "DECAY"), (1012, "DAMPING"), (1014, "ROOM SIZE")):
        (x, y, w, h), lo, hi, _, to_pos = FADERS[fid]
        top = {1031: 100, 1028: 100, 1012: 99, 1014: 199}[fid]
        bottom = {1014: 1}.get(fid, 0)
        ys = [_fader_centre(fid, bottom + (top - bottom) * k / 10) for k in range(11)]
        controls.ticks(c, ys, "y", x + w + 1.5, 3, DIM, 1.0)
        controls.ticks(c, ys[::5], "y", x + w + 1.5, 5, DIM, 1.0)
        # DAMPING and ROOM SIZE stand apart from the faders' centres so
        # that the two words read as two labels
        _t(c, (x + w / 2 + {1012: -3, 1014: 4}.get(fid, 0), 128), text, size=6)
    ys = [_fader_centre(1031, 10 * k) for k in range(11)]
    for k in (0, 5, 10):
        _t(c, (284, ys[k]), str(k), "rm", DIM, 6)
    for fid in (1005, 1003):
        (x, y, w, h), *_ = FADERS[fid]
        xs = [_fader_centre(fid, v) for v in (-600, -400, -200, -100, 0, 60)]
        controls.ticks(c, xs, "x", y + 15.5, 2, DIM, 1.0)
    for v, text in ((-600, "-60"), (-400, "-40"), (-200, "-20"), (0, "0")):
        _t(c, (_fader_centre(1005, v), 28), text, "mm", DIM, 6)
    _t(c, (427, 42), "VERB", "rm", size=6)
    _t(c, (427, 61), "DRY", "rm", size=6)
    _t(c, (484, 14), "OUT", size=8, spacing=1.2)
    plate.printed_rule(c, (432, 14.5), (474, 14.5), DIM)
    plate.printed_rule(c, (494, 14.5), (536, 14.5), DIM)


def _switches(c):
    controls.key(c, LAMP_32, "32", AMBER, False, size=7)
    controls.key(c, LAMP_64, "64", AMBER, False, size=7)
    _t(c, (545.5, 76), "BITS", size=6, spacing=0.6)
    controls.key(c, LAMP_BYPASS, "BYPASS", RED, False, size=7, spacing=0.6)


def _readouts(c):
    for box in READOUTS.values():
        controls.window(c, box, READOUT_BG, bezel=2)


def plate_canvas():
    c = material.anodised(*SIZE, PLATE, seed=136, light=(1.12, 0.9))
    _ears(c)
    plate.edge_light(c, (26, 0, 566, SIZE[1]), 1.5, 0.5, 1)
    _name_plates(c)
    _switches(c)
    _input_knob(c)
    _meter(c)
    _faders(c)
    _colour_knob(c)
    _readouts(c)
    for xx in (232.5, 275.5, 415.5, 500.5):
        if xx != 500.5:
            plate.rule(c, (xx, 12), (xx, 126), dark=0.45, light=1.6)
    wells(c, READOUTS.values(), READOUT_BG)
    return c


def _thumbs():
    return [Bitmap("track", controls.fader_cap(*TRACK, True, "silver", ridges=4), 8, "thumb of the vertical faders"),
            Bitmap("track2", controls.fader_cap(*TRACK2, False, "silver", shadow=1, ridges=3), 8,
                   "thumb of the horizontal faders")]


def build():
    c = plate_canvas()
    bg = Bitmap("backgroud", c, 8, "background", reserved=[READOUT_BG], regions=[(METER_FACE, 48)])
    bg16 = Bitmap("backgroud256", c, 4, "background for palette displays", reserved=[READOUT_BG, (190, 30, 22)])
    lamps = Lamps(c, bg)
    out = [bg, bg16] + _thumbs()
    out.append(lamps.bitmap("in", LAMP_IN, lambda k: controls.key(k, LAMP_IN, "IN", AMBER, True, size=7), "meter IN"))
    out.append(lamps.bitmap("out", LAMP_OUT, lambda k: controls.key(k, LAMP_OUT, "OUT", AMBER, True, size=7), "meter OUT"))
    out.append(lamps.bitmap("32", LAMP_32, lambda k: controls.key(k, LAMP_32, "32", AMBER, True, size=7), "BITS 32"))
    out.append(lamps.bitmap("64", LAMP_64, lambda k: controls.key(k, LAMP_64, "64", AMBER, True, size=7), "BITS 64"))
    out.append(lamps.bitmap("bypass", LAMP_BYPASS,
                            lambda k: controls.key(k, LAMP_BYPASS, "BYPASS", RED, True, size=7, spacing=0.6), "bypass"))
    return Artwork(PLUGIN, out, KEYS)


def mockup(art):
    """The page with a medium plate setting, the meter on the output at -5 dB."""
    m = Mock(art["backgroud"].stored())
    values = {1031: 20, 1028: 60, 1012: 40, 1014: 120, 1005: -120, 1003: 0}
    for fid, v in values.items():
        (x, y, w, h), lo, hi, vertical, to_pos = FADERS[fid]
        if vertical:
            m.blit(art["track"].stored(), x, y + thumb_offset(to_pos(v), lo, hi, h, TRACK[1]), clip=(x, y, w, h))
        else:
            m.blit(art["track2"].stored(), x + thumb_offset(to_pos(v), lo, hi, w, TRACK2[0]), y, clip=(x, y, w, h))
    for box, pos, lo, hi in ((INPUT_KNOB, 60 - (-30), 0, 660), (COLOUR_KNOB, 100 - 70, 0, 99)):
        x, y, w, h = box
        cx, cy = (w + 1) // 2, (h + 1) // 2
        ex, ey = knob_line(cx, cy, cy, knob_degrees(pos, lo, hi))
        m.line((x + cx, y + cy), (x + ex, y + ey), (0, 0, 0), clip=box)
    for key, box in (("out", LAMP_OUT), ("32", LAMP_32)):
        m.blit(art[key].stored(), box[0], box[1])
    texts = {1017: "20", 1016: "60", 1013: "40", 1015: "120", 1018: "-12.0", 1019: "0.0", 1011: "-3.0"}
    for rid, t in texts.items():
        m.static_text(READOUTS[rid], t, READOUT_INK, READOUT_BG)
    needle(m, PIVOT, NEEDLE_LENGTH, needle_degrees(-5), NEEDLE)
    return m
