"""Echorin, the stereo delay: a brushed-aluminium unit with purple print,
a cream level meter, two pairs of time and spin faders, the tone knobs and
an output section of three level faders."""

import math

from common import controls, labels, material, plate
from common.bitmap import Artwork, Bitmap, file_list
from common.canvas import Shape
from common.page import Lamps, fader_slot, knob_line, thumb_centre, thumb_offset, wells
from common.preview import Mock, needle

PLUGIN = "echorin"
SIZE = (432, 356)

# The page's read-out brush: the static controls fill their rectangle with it.
READOUT_BG = (196, 196, 196)
READOUT_INK = (58, 11, 75)
NEEDLE = (96, 52, 52)

PLATE = (188, 190, 194)
INK = (40, 34, 48)
ACCENT = (86, 34, 112)
AMBER = (255, 168, 40)
GREEN = (90, 230, 80)
RED = (255, 50, 36)

# Faders: id, x, y, w, h, vertical, minimum, maximum, position of a value, thumb
FADERS = {
    1036: (138, 166, 18, 119, True, 0, 14999, "trackvb"),
    1034: (68, 166, 18, 119, True, 0, 14999, "trackvb"),
    1033: (262, 276, 119, 17, False, -600, 0, "trackhc"),
    1031: (262, 229, 119, 17, False, -600, 0, "trackhb"),
    1032: (262, 203, 119, 17, False, -600, 0, "trackhb"),
    1008: (163, 166, 18, 119, True, 0, 100, "trackva"),
    1035: (93, 166, 18, 119, True, 0, 100, "trackva"),
    2000: (260, 66, 119, 17, False, -200, 200, "trackha"),
}
KNOBS = {1039: (282, 116, 17, 22), 1040: (349, 116, 17, 22)}
READOUTS = {1009: (128, 310), 1006: (55, 310), 1016: (387, 278), 1011: (387, 230),
            1005: (387, 203), 1015: (162, 310), 1013: (88, 310), 1041: (387, 67)}
READOUT_SIZE = (31, 15)
THUMBS = {"trackha": (147, 26, 18), "trackhb": (144, 26, 18), "trackhc": (145, 26, 18),
          "trackva": (146, 17, 26), "trackvb": (143, 17, 26)}

# Lamps: resource, area, legend
LAMP_IN = (122, (190, 60, 22, 11), "IN")
LAMP_OUT = (123, (190, 73, 22, 11), "OUT")
LAMP_DLY = (121, (190, 85, 22, 11), "DLY")
RESET_AREAS = [(270, 152, 32, 9), (340, 152, 32, 9)]
CLIP_AREA = (197, 121, 10, 11)
GANG_AREAS = [(28, 331, 33, 11), (185, 331, 33, 11)]
GANG2_AREA = (381, 181, 33, 11)
TITLE_AREA = (219, 14, 169, 34)
RANGE_LEFT = [(43, 142), (66, 142), (89, 142)]
RANGE_RIGHT = [(129, 142), (153, 142), (176, 142)]
RANGE_KEYS = [(138, "x1"), (137, "x2"), (136, "x3")]
BYPASS_AREA = (290, 319, 83, 14)

METER_FACE = (68, 43, 96, 48)
PIVOT = (115, 82)
NEEDLE_LENGTH = 40
# The needle runs between pixel centres; the printed scale is centred on the
# pivot pixel's centre.
SCALE_CENTRE = (PIVOT[0] + 0.5, PIVOT[1] + 0.5)


# ------------------------------------------------------------------ meter scale

SEGMENTS = [(-10, 10, -17, 3), (-7, 3, -15, 2), (-6, 1, -14, 1), (-5, 1, -13.25, 0.75),
            (-4, 1, -11.9, 1.35), (-3, 1, -10, 1.9), (-2, 1, -8.25, 1.75), (-1, 1, -6, 2.25),
            (-0.5, 0.5, -4.5, 1.5), (0, 0.5, -3.5, 1), (0.5, 0.5, -2.5, 1), (1, 0.5, -1.25, 1.25),
            (1.5, 0.5, -0.25, 1.25), (2, 0.5, 1, 1.25), (2.5, 0.5, 2, 1), (3, 0.5, 3, 1)]


def scale_position(v):
    """The meter's scale position of a level in dB, as the page maps it."""
    t = math.trunc(v)
    if t <= -20 or t >= 3:
        return v
    n = sum([t > -10, t > -7, t > -6, t > -5, t > -4, t > -3, t > -2, t > -1, v > -0.5,
             t > 0, v > 0.5, t > 1, v > 1.5, t > 2, v > 2.5])
    m, b, o, c = SEGMENTS[n]
    return o + (v - m) * c / b


def needle_angle(db):
    return (3 - scale_position(db)) * 6.2173915 + 18


# ------------------------------------------------------------------ the plate

def _fader_axis(fid):
    x, y, w, h, vertical, lo, hi, thumb = FADERS[fid]
    _, tw, th = THUMBS[thumb]
    if vertical:
        return x + tw / 2, (y + th / 2, y + h - th / 2)
    return y + th / 2 - 0.5, (x + tw / 2, x + w - tw / 2)


def _value_at(fid, value):
    """Centre of the thumb along the fader for a field value."""
    x, y, w, h, vertical, lo, hi, thumb = FADERS[fid]
    _, tw, th = THUMBS[thumb]
    if vertical:
        position = (15000 if hi == 14999 else 100) - value
        return thumb_centre(position, lo, hi, y, h, th)
    return thumb_centre(value, lo, hi, x, w, tw)


def _slot(c, fid):
    x, y, w, h, vertical, lo, hi, thumb = FADERS[fid]
    _, tw, th = THUMBS[thumb]
    fader_slot(c, (x, y, w, h), (tw, th), vertical)


_small = labels.printer(INK)
_title = labels.printer(INK, size=8, spacing=1.0)


def _meter(c):
    x, y, w, h = METER_FACE
    # the meter's housing: a black moulding with a chamfered edge round the window
    housing = (x - 12, y - 10, w + 24, h + 20)
    plate.inlay(c, housing, 5, (34, 32, 36), border_dark=0.5, border_light=1.5)
    for sx, sy in ((x - 7, y - 5), (x + w + 6, y - 5), (x - 7, y + h + 4), (x + w + 6, y + h + 4)):
        plate.screw(c, sx, sy, 2.2, angle=sx * 11 % 180, head=(120, 120, 124), kind="slot")
    plate.recess(c, (x - 3, y - 3, w + 6, h + 6), 2, fill=(14, 12, 16), depth=0.5, rim=1.6)
    controls.meter_face(c, METER_FACE, paper=(240, 228, 194), vignette=0.86)
    marks = [(-20, "20"), (-10, "10"), (-7, "7"), (-5, "5"), (-3, "3"), (-2, "2"), (-1, "1"),
             (0, "0"), (1, "1"), (2, "2"), (3, "3")]
    ink = (36, 30, 28)
    red = (190, 28, 22)
    major = [(needle_angle(d), None, True) for d, _ in marks if d <= 0]
    minor = [(needle_angle(d), None, False) for d in (-15, -8.5, -6, -4, -0.5)]
    controls.arc_scale(c, SCALE_CENTRE, 24, major + minor, ink, tick=(2.0, 3.5), width=1.1, arc_width=0.8)
    controls.arc_band(c, SCALE_CENTRE, 25.5, needle_angle(3), needle_angle(0), 3.0, red)
    controls.arc_scale(c, SCALE_CENTRE, 24, [(needle_angle(d), None, True) for d in (0.5, 1, 1.5, 2, 2.5, 3)], red,
                       tick=(2.0, 3.5), width=1.1, arc=False)
    for d, text in marks:
        a = math.radians(needle_angle(d))
        _small(c, (SCALE_CENTRE[0] + math.cos(a) * 33.5, SCALE_CENTRE[1] - math.sin(a) * 33.5), text,
               colour=red if d > 0 else ink, size=6)
    # the signs at the ends of the scale, as a level meter prints them
    _small(c, (76, 53), "\u2013", colour=ink, size=8)
    _small(c, (155, 53), "+", colour=red, size=8)
    _small(c, (94, 84), "dB", "mm", colour=ink, size=7)
    # the pivot's cover; the needle is drawn from its centre
    hub_box = (PIVOT[0] - 6, PIVOT[1] - 6, PIVOT[0] + 6, PIVOT[1] + 6)
    c.lay(Shape.around(hub_box).circle(PIVOT[0] + 0.5, PIVOT[1] + 0.5, 4).mask(), (30, 28, 30))
    c.lay(Shape.around(hub_box).circle(PIVOT[0] - 0.5, PIVOT[1] - 0.5, 1.5).mask(), (120, 116, 118), 0.6)


def _readout(c, rid):
    x, y = READOUTS[rid]
    controls.window(c, (x, y, *READOUT_SIZE), READOUT_BG, bezel=2)


def _readout_wells(c):
    wells(c, [(x, y, *READOUT_SIZE) for x, y in READOUTS.values()], READOUT_BG)


def _tone(c):
    for kid, label, reset in ((1039, "L", RESET_AREAS[0]), (1040, "R", RESET_AREAS[1])):
        x, y, w, h = KNOBS[kid]
        cx, cy = x + (w + 1) // 2 + 0.5, y + (h + 1) // 2 + 0.5
        # marks around the upper half the pointer sweeps: every tenth of the travel
        angles = [(p + 1) * 180 / 100 for p in range(-1, 100, 10)] + [180]
        controls.dial_scale(c, cx, cy, 12.5, angles, INK, length=2.0, width=0.9, major=(angles[0], 180))
        controls.knob_body(c, cx, cy, 9.0, cap=(226, 224, 220), skirt=(44, 40, 48), skirt_width=2.2)
        _small(c, (cx - 14, cy + 7), label, colour=ACCENT, size=7)
        controls.key(c, reset, "reset", AMBER, False, face="condensed-bold", size=7)


def _faders_left_right(c):
    for fid in (1034, 1035, 1036, 1008):
        _slot(c, fid)
    # a shared 0..10 scale: numbers outside each pair, marks beside every fader
    tops = {fid: [_value_at(fid, (15000 if fid in (1034, 1036) else 100) * k / 10) for k in range(11)]
            for fid in (1034, 1035, 1036, 1008)}
    for fid in (1034, 1035, 1036, 1008):
        across, _ = _fader_axis(fid)
        marks = tops[fid]
        # the left pair is marked on its left, the right pair on its right
        at, ln = (across - 8.5, -3) if fid in (1034, 1035) else (across + 9.5, 3)
        controls.ticks(c, marks, "y", at, ln, INK, 0.9)
        controls.ticks(c, marks[::5], "y", at, ln * 1.6, INK, 0.9)
    for k, yy in enumerate(tops[1034]):
        if k % 2 == 0:
            _small(c, (62, yy), str(k), "rm", size=6)
    for k, yy in enumerate(tops[1008]):
        if k % 2 == 0:
            _small(c, (186, yy), str(k), "lm", size=6)
    for fid, text in ((1034, "TIME"), (1035, "SPIN"), (1036, "TIME"), (1008, "SPIN")):
        across, _ = _fader_axis(fid)
        _small(c, (across, 297), text, size=7)
    for rid in (1006, 1013, 1009, 1015):
        _readout(c, rid)


def _ranges(c):
    for (x, y), (_, legend) in zip(RANGE_LEFT + RANGE_RIGHT, RANGE_KEYS * 2):
        controls.key(c, (x, y, 18, 10), legend, AMBER, False, face="condensed-bold", size=7)
    _title(c, (75.5, 133), "LEFT", colour=ACCENT)
    _title(c, (161.5, 133), "RIGHT", colour=ACCENT)


def _gangs(c):
    for box in GANG_AREAS + [GANG2_AREA]:
        controls.key(c, box, "gang", GREEN, False, face="condensed-bold", size=7)
    # brackets from each gang key to the two read-outs it couples
    ink = ACCENT
    plate.printed_rule(c, (61, 336.5), (101, 336.5), ink)
    plate.printed_rule(c, (106, 336.5), (143.5, 336.5), ink)
    for xx in (70.5, 143.5):
        plate.printed_rule(c, (xx, 336.5), (xx, 328), ink)
    plate.printed_rule(c, (185, 339.5), (103.5, 339.5), ink)
    for xx in (103.5, 177.5):
        plate.printed_rule(c, (xx, 339.5), (xx, 328), ink)
    # the level gang joins the two delay levels
    plate.printed_rule(c, (420, 186.5), (424, 186.5), ink)
    plate.printed_rule(c, (424, 186.5), (424, 237.5), ink)
    plate.printed_rule(c, (420, 210.5), (424, 210.5), ink)
    plate.printed_rule(c, (420, 237.5), (424, 237.5), ink)
    plate.printed_rule(c, (414, 186.5), (420, 186.5), ink)


def _output(c):
    for fid in (1032, 1031, 1033):
        _slot(c, fid)
    for fid in (1032, 1031, 1033):
        across, _ = _fader_axis(fid)
        marks = [_value_at(fid, v) for v in range(-600, 1, 100)]
        controls.ticks(c, marks, "x", across + 6.5, 2.5, INK, 0.9)
    marks = [_value_at(1031, v) for v in range(-600, 1, 100)]
    for v, xx in zip(range(-60, 1, 10), marks):
        _small(c, (xx, 257), str(v) if v else "0", size=6)
    marks = [_value_at(1033, v) for v in range(-600, 1, 100)]
    for v, xx in zip(range(-60, 1, 10), marks):
        _small(c, (xx, 304), str(v) if v else "0", size=6)
    _title(c, (300, 186.5), "OUTPUT", "lm", colour=ACCENT)
    _small(c, (273, 198), "LEFT DELAY", "lm", size=7)
    _small(c, (273, 224), "RIGHT DELAY", "lm", size=7)
    _small(c, (273, 271), "MIX", "lm", size=7)
    for rid in (1005, 1011, 1016):
        _readout(c, rid)


def _gain(c):
    _slot(c, 2000)
    across, _ = _fader_axis(2000)
    marks = [_value_at(2000, v) for v in range(-200, 201, 50)]
    controls.ticks(c, marks, "x", across + 6.5, 2.5, INK, 0.9)
    for v in (-20, -10, 0, 10, 20):
        _small(c, (_value_at(2000, v * 10), 90), ("+" if v > 0 else "") + str(v), size=6)
    _title(c, (273, 60), "GAIN", "lm", colour=ACCENT)
    _readout(c, 1041)


def _title_strip(c):
    x, y, w, h = TITLE_AREA
    plate.inlay(c, TITLE_AREA, 3, (24, 20, 30))
    c.glow(Shape.around((x, y, x + w, y + h)).rect((x + 2, y + 2, x + w - 2, y + h // 2)).mask(), (255, 255, 255), 0.05)
    labels.logo(c, (x + 8, y + 18), "ECHORIN", "serif-bold-italic", 17, (228, 224, 238), "lm")
    labels.text(c, (x + w - 8, y + 11), "VELMORA", "condensed-bold", 7, (190, 150, 220), "rm", 1.2)
    labels.text(c, (x + w - 8, y + 23), "stereo delay", "condensed", 8, (200, 196, 210), "rm")


def _meter_section(c):
    _meter(c)
    # the meter source box, its title set into its top edge
    for seg in (((185, 50.5), (192, 50.5)), ((210, 50.5), (217, 50.5)), ((185, 50.5), (185, 100.5)),
                ((217, 50.5), (217, 100.5)), ((185, 100.5), (217, 100.5))):
        plate.printed_rule(c, *seg, INK)
    _small(c, (201, 50.5), "METER", size=6)
    for _, box, legend in (LAMP_IN, LAMP_OUT, LAMP_DLY):
        controls.key(c, box, legend, AMBER, False, face="condensed-bold", size=7)
    _small(c, (193, 126.5), "CLIP", "rm", size=7)
    controls.led(c, CLIP_AREA[0] + 5, CLIP_AREA[1] + 5.5, 3.2, RED, False)


def plate_canvas():
    c = material.brushed(*SIZE, PLATE, seed=104)
    plate.edge_light(c, (0, 0, *SIZE), 1.3, 0.55, 2)
    for sx, sy in ((10, 10), (421, 10), (10, 345), (421, 345)):
        plate.screw(c, sx, sy, 4.0, angle=(sx * 7 + sy * 3) % 90)
    _meter_section(c)
    _title_strip(c)
    _gain(c)
    _title(c, (324.5, 106), "TONE", colour=ACCENT)
    _tone(c)
    _ranges(c)
    _faders_left_right(c)
    _output(c)
    _gangs(c)
    controls.key(c, BYPASS_AREA, "BYPASS", RED, False, face="condensed-bold", size=8, spacing=1.0)
    # the divider between the two delay lines
    plate.rule(c, (124.5, 146), (124.5, 300))
    _readout_wells(c)
    return c


def _thumbs():
    caps = {
        "trackha": controls.fader_cap(26, 18, False, "silver", shadow=1, line=ACCENT),
        "trackhb": controls.fader_cap(26, 18, False, "black", shadow=1),
        "trackhc": controls.fader_cap(26, 18, False, "grey", shadow=1, line=(150, 20, 20)),
        "trackva": controls.fader_cap(17, 26, True, "grey", line=ACCENT),
        "trackvb": controls.fader_cap(17, 26, True, "black"),
    }
    roles = {"trackha": "thumb of the gain fader", "trackhb": "thumb of the delay level faders",
             "trackhc": "thumb of the mix fader", "trackva": "thumb of the spin faders",
             "trackvb": "thumb of the time faders"}
    return [Bitmap(THUMBS[k][0], caps[k], 8, roles[k]) for k in ("trackvb", "trackhb", "trackhc", "trackva", "trackha")]


def build():
    c = plate_canvas()
    bg = Bitmap(104, c, 8, "background", reserved=[READOUT_BG],
                regions=[(METER_FACE, 40), (TITLE_AREA, 16)])
    lamps = Lamps(c, bg)
    out = [bg] + _thumbs()
    for key, box, legend in (LAMP_DLY, LAMP_IN, LAMP_OUT):
        out.append(lamps.bitmap(key, box, lambda k, b=box, t=legend: controls.key(k, b, t, AMBER, True, size=7), f"meter source {legend}"))
    out.append(lamps.bitmap(124, RESET_AREAS[0], lambda k: controls.key(k, RESET_AREAS[0], "reset", AMBER, True, face="condensed-bold", size=7), "tone reset"))
    out.append(lamps.bitmap(128, CLIP_AREA, lambda k: controls.led(k, CLIP_AREA[0] + 5, CLIP_AREA[1] + 5.5, 3.2, RED, True), "CLIP"))
    for key, legend in RANGE_KEYS:
        box = (*RANGE_LEFT[[k for k, _ in RANGE_KEYS].index(key)], 18, 10)
        out.append(lamps.bitmap(key, box, lambda k, b=box, t=legend: controls.key(k, b, t, AMBER, True, size=7), f"range {legend}"))
    out.append(lamps.bitmap(142, BYPASS_AREA, lambda k: controls.key(k, BYPASS_AREA, "BYPASS", RED, True, size=8, spacing=1.0), "BYPASS"))
    out.append(lamps.bitmap(148, GANG_AREAS[0], lambda k: controls.key(k, GANG_AREAS[0], "gang", GREEN, True, face="condensed-bold", size=7), "gang (times, spins)"))
    out.append(lamps.bitmap(149, GANG2_AREA, lambda k: controls.key(k, GANG2_AREA, "gang", GREEN, True, face="condensed-bold", size=7), "gang2 (delay levels)"))
    return Artwork(PLUGIN, out, KEYS)


# Resources in the order the page loads them.
KEYS = [104, 147, 144, 145, 146, 143, 122, 123, 121, 124, 128, 148, 149, 138, 137, 142, 136]


def files():
    return file_list(PLUGIN, KEYS)


def mockup(art):
    """The page with the default program, a few settings changed, the meter
    at -3 dB and CLIP lit."""
    m = Mock(art[104].stored())
    values = {1034: 14520, 1036: 9000, 1035: 30, 1008: 55, 1032: -136, 1031: -200, 1033: 0, 2000: -15}
    for fid, v in values.items():
        x, y, w, h, vertical, lo, hi, thumb = FADERS[fid]
        key, tw, th = THUMBS[thumb]
        img = art[key].stored()
        if vertical:
            pos = (15000 if hi == 14999 else 100) - v
            m.blit(img, x, y + thumb_offset(pos, lo, hi, h, th), clip=(x, y, w, h))
        else:
            m.blit(img, x + thumb_offset(v, lo, hi, w, tw), y, clip=(x, y, w, h))
    for kid, tone in ((1039, 60), (1040, 100)):
        x, y, w, h = KNOBS[kid]
        pos = 100 - tone
        cx, cy = (w + 1) // 2, (h + 1) // 2
        ex, ey = knob_line(cx, cy, cy, (pos + 1) * 180 / 100)
        m.line((x + cx, y + cy), (x + ex, y + ey), (20, 20, 20), clip=(x, y, w, h))
    lit = [(123, LAMP_OUT[1]), (124, RESET_AREAS[0]), (128, CLIP_AREA), (148, GANG_AREAS[0]),
           (138, (*RANGE_LEFT[0], 18, 10)), (137, (*RANGE_RIGHT[1], 18, 10))]
    for key, box in lit:
        m.blit(art[key].stored(), box[0], box[1])
    texts = {1006: "484.0", 1009: "600.0", 1013: "30", 1015: "55", 1005: "-13.6", 1011: "-20.0",
             1016: "0.0", 1041: "-1.5"}
    for rid, t in texts.items():
        m.static_text((*READOUTS[rid], *READOUT_SIZE), t, READOUT_INK, READOUT_BG)
    needle(m, PIVOT, NEEDLE_LENGTH, needle_angle(-3), NEEDLE)
    return m
