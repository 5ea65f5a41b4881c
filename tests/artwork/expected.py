"""What the panels rely on in their bitmaps, written down from the panel
layouts independently of the generator: sizes, depths, frame strips, the
places lamps are drawn at, and the colours the panel code draws with or
over."""

import math

ANY = None  # a depth the layout leaves open (any the loaders read: 4, 8 or 24)


class Plugin:
    def __init__(self, name, background, bitmaps, lamps=(), readouts=(), readout_bg=None, flat=(),
                 strips=(), fonts=(), dark=()):
        self.name = name
        self.background = background
        # (key, control rectangle, frame count, [(frames, item rectangle)], unused
        # frames): in the frames listed the item is lit, brighter there than in
        # every other used frame
        self.strips = strips
        # (key, characters, widths, height)
        self.fonts = fonts
        # rectangles of the background that must be dark (LED text is tinted over them)
        self.dark = dark
        # key: (width, height, bits or ANY, frames)
        self.bitmaps = bitmaps
        # (lamp key, background key, x, y): the lamp is drawn over the background there
        self.lamps = lamps
        # read-out rectangles the page's static controls fill with readout_bg
        self.readouts = readouts
        self.readout_bg = readout_bg
        # (background key, rectangle, colour): areas that must be exactly that colour
        self.flat = flat


# ---------------------------------------------------------------- Echorin

ECHORIN = Plugin(
    "echorin", 104,
    bitmaps={
        104: (432, 356, 8, 1),
        147: (26, 18, ANY, 1), 144: (26, 18, ANY, 1), 145: (26, 18, ANY, 1),
        146: (17, 26, ANY, 1), 143: (17, 26, ANY, 1),
        122: (22, 11, ANY, 1), 123: (22, 11, ANY, 1), 121: (22, 11, ANY, 1),
        124: (32, 9, ANY, 1), 128: (10, 11, ANY, 1),
        148: (33, 11, ANY, 1), 149: (33, 11, ANY, 1),
        138: (18, 10, ANY, 1), 137: (18, 10, ANY, 1), 136: (18, 10, ANY, 1),
        142: (83, 14, ANY, 1),
    },
    lamps=[(122, 104, 190, 60), (123, 104, 190, 73), (121, 104, 190, 85),
           (124, 104, 270, 152), (124, 104, 340, 152), (128, 104, 197, 121),
           (148, 104, 28, 331), (148, 104, 185, 331), (149, 104, 381, 181),
           (138, 104, 43, 142), (137, 104, 66, 142), (136, 104, 89, 142),
           (138, 104, 129, 142), (137, 104, 153, 142), (136, 104, 176, 142),
           (142, 104, 290, 319)],
    readouts=[(x, y, 31, 15) for x, y in ((128, 310), (55, 310), (387, 278), (387, 230),
                                          (387, 203), (162, 310), (88, 310), (387, 67))],
    readout_bg=(196, 196, 196),
)

ECHORIN_NEEDLE = (96, 52, 52)
ECHORIN_FACE = (68, 43, 96, 48)
ECHORIN_PIVOT = (115, 82)
ECHORIN_KNOBS = [(282, 116, 17, 22), (349, 116, 17, 22)]

_SEGMENTS = [(-10, 10, -17, 3), (-7, 3, -15, 2), (-6, 1, -14, 1), (-5, 1, -13.25, 0.75),
             (-4, 1, -11.9, 1.35), (-3, 1, -10, 1.9), (-2, 1, -8.25, 1.75), (-1, 1, -6, 2.25),
             (-0.5, 0.5, -4.5, 1.5), (0, 0.5, -3.5, 1), (0.5, 0.5, -2.5, 1), (1, 0.5, -1.25, 1.25),
             (1.5, 0.5, -0.25, 1.25), (2, 0.5, 1, 1.25), (2.5, 0.5, 2, 1), (3, 0.5, 3, 1)]


def echorin_needle_degrees(v):
    """The page's needle angle for a settled level v in dB."""
    t = math.trunc(v)
    if t <= -20 or t >= 3:
        s = v
    else:
        conds = [t > -10, t > -7, t > -6, t > -5, t > -4, t > -3, t > -2, t > -1,
                 v > -0.5, t > 0, v > 0.5, t > 1, v > 1.5, t > 2, v > 2.5]
        m, b, o, c = _SEGMENTS[sum(conds)]
        s = o + (v - m) * c / b
    return (3 - s) * 6.2173915 + 18


# ---------------------------------------------------------------- the compressors' fonts

LED_FONT = ("+-.0123456789k", [5, 3, 3, 5, 5, 5, 4, 5, 5, 5, 5, 4, 5, 6], 7)
TEXT_FONT = (" !\"&'()*,+-./0123456789:?ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz",
             [6, 3, 4, 7, 3, 3, 4, 4, 3, 7, 4, 2, 3, 7, 5, 7] + [6] * 7 + [3, 6]
             + [8, 7, 8, 9, 7, 7, 9, 7, 3, 6, 7, 7, 9, 7, 9, 7, 9, 8, 7, 7, 8, 7, 10, 7, 8, 7]
             + [6, 6, 6, 6, 6, 3, 6, 6, 2, 3, 5, 3, 9, 6, 6, 6, 6, 4, 6, 3, 6, 5, 8, 6, 5, 5], 11)


def font_cells(chars, widths):
    """(character, offset, width) with glyphs in ascending character code."""
    out, x = [], 0
    for ch, w in sorted(zip(chars, widths), key=lambda p: ord(p[0])):
        out.append((ch, x, w))
        x += w
    return out


# ---------------------------------------------------------------- Tavelin

TAVELIN = Plugin(
    "tavelin", 130,
    bitmaps={
        130: (650, 135, 24, 1),
        132: (20, 9, ANY, 1), 131: (9, 15, ANY, 1),
        122: (130, 25, ANY, 2), 174: (128, 8, ANY, 2), 127: (22, 35, ANY, 2),
        173: (32, 8, ANY, 2), 123: (112, 74, ANY, 4),
        120: (65, 7, 8, 1), 175: (457, 11, 8, 1),
    },
    strips=[
        (122, (188, 82, 65, 25), 2, [({0}, (193, 89, 17, 20)), ({1}, (234, 89, 17, 20))], ()),
        (174, (93, 84, 64, 8), 2, [({0}, (93, 84, 25, 8)), ({1}, (130, 84, 25, 8))], ()),
        (127, (342, 47, 11, 35), 2, [({1}, (342, 47, 11, 35))], ()),
        (173, (414, 107, 16, 8), 2, [({1}, (414, 107, 16, 8))], ()),
        # MeterMode: frame = round(3 x position); OFF 0.0, OUT 0.4, IN 0.7, GR 1.0
        (123, (575, 25, 28, 74), 4, [({0}, (577, 80, 18, 13)), ({1}, (577, 64, 18, 13)),
                                     ({2}, (577, 50, 18, 13)), ({3}, (577, 36, 18, 13))], ()),
    ],
    fonts=[(120, *LED_FONT), (175, *TEXT_FONT)],
    dark=[(35, 41, 20, 15), (223, 30, 20, 15), (223, 47, 20, 15), (283, 19, 20, 14),
          (306, 19, 24, 14), (382, 19, 28, 14), (416, 19, 20, 14)],
)

TAVELIN_METER = dict(rect=(464, 31, 98, 55), pivot=(510, 118), length=63, bottom=86)


def editor_needle_degrees(d):
    """The compressors' needle angle for a displayed value d (0..1)."""
    i = round(min(max(d, 0.0), 1.0) * 224)
    return ((1 - i * 0.004016064) * 0.5 + 0.25) * 180


# ---------------------------------------------------------------- Hallmere

_HALLMERE_READOUTS = [(282, 17, 21, 14), (316, 17, 21, 14), (351, 17, 21, 14), (385, 17, 21, 14),
                      (567, 30, 21, 16), (567, 48, 21, 16), (71, 108, 21, 16)]

HALLMERE = Plugin(
    "hallmere", "backgroud",
    bitmaps={
        "backgroud": (614, 136, 8, 1), "backgroud256": (614, 136, 4, 1),
        "track": (12, 28, ANY, 1), "track2": (27, 15, ANY, 1),
        "in": (21, 10, ANY, 1), "out": (21, 10, ANY, 1),
        "32": (16, 18, ANY, 1), "64": (16, 18, ANY, 1), "bypass": (47, 17, ANY, 1),
    },
    lamps=[("in", "backgroud", 244, 39), ("out", "backgroud", 244, 54),
           ("32", "backgroud", 529, 82), ("64", "backgroud", 546, 82),
           ("bypass", "backgroud", 33, 16)],
    readouts=_HALLMERE_READOUTS,
    readout_bg=(0, 0, 0),
    # the palette displays' background has the same black wells
    flat=[("backgroud256", box, (0, 0, 0)) for box in _HALLMERE_READOUTS],
)

HALLMERE_FACE = (120, 20, 96, 80)
HALLMERE_PIVOT = (164, 81)
HALLMERE_KNOBS = [((36, 54, 36, 30), 0, 660), ((458, 77, 24, 30), 0, 99)]


def hallmere_needle_degrees(m):
    k = math.trunc(m)
    u = m
    for lo, hi, e, f, s in ((-19, -10, -10, -18, 0.2), (-9, -7, -7, -16, 2 / 3), (-6, -5, -5, -13, 1.5),
                            (-4, -3, -3, -10, 1.5), (-2, -1, -1, -7, 1.5), (0, 0, 0, -4, 3),
                            (1, 1, 1, -1.5, 2.5), (2, 2, 2, 1, 2.5)):
        if lo <= k <= hi:
            u = f + (m - e) * s
    return (3 - u) * 4.521739 + 38


# ---------------------------------------------------------------- Swirlen

SWIRLEN = Plugin(
    "swirlen", "backgroud",
    bitmaps={
        "backgroud": (390, 244, 8, 1), "x10": (27, 14, ANY, 1), "mono": (43, 10, ANY, 1),
        "stereo": (44, 10, ANY, 1), "bypass": (43, 10, ANY, 1), "enhance": (54, 10, ANY, 1),
        "invert": (11, 11, ANY, 1), "sliderh": (21, 12, ANY, 1), "sliderv": (12, 21, ANY, 1),
        "red": (12, 11, ANY, 1),
    },
    lamps=[("invert", "backgroud", 38, 50), ("invert", "backgroud", 75, 51), ("invert", "backgroud", 5, 145),
           ("x10", "backgroud", 244, 151), ("enhance", "backgroud", 156, 216),
           ("mono", "backgroud", 216, 216), ("stereo", "backgroud", 265, 216),
           ("bypass", "backgroud", 314, 216), ("red", "backgroud", 350, 193)],
    readouts=[(30, 66, 27, 20), (67, 66, 27, 20), (92, 137, 27, 20), (92, 171, 27, 20),
              (92, 102, 27, 20), (276, 151, 44, 20), (301, 191, 27, 20)],
    readout_bg=(0, 0, 0),
    # the outermost ring's rectangle: all rings black means a dark display
    flat=[("backgroud", (141, 45, 197, 52), (0, 0, 0))],
)

# ---------------------------------------------------------------- Mirellon

def _mirellon_lamps():
    out = [(122, 107, 78, 8), (121, 107, 180, 99), (120, 107, 15, 98), (127, 107, 28, 250)]
    for x in (250, 311, 372, 434, 492, 546):
        out += [(109, 107, x, 176), (108, 107, x, 185), (110, 107, x, 193)]
    for x in (247, 308, 371, 430, 491, 544):
        out += [(132, 107, x, 241), (130, 107, x - 13, 241), (133, 107, x - 26, 241)]
    for x in (221, 280, 341, 403, 462, 516):
        out += [(118, 107, x, 63), (119, 107, x + 22, 63), (114, 107, x, 75), (116, 107, x + 22, 75)]
    for y in (101, 124):
        out += [(118, 107, 57, y), (119, 107, 81, y), (114, 107, 116, y), (116, 107, 140, y)]
    for x, y in ((227, 252), (289, 252), (351, 252), (412, 252), (474, 252), (525, 252), (57, 86), (129, 86)):
        out.append((129, 107, x, y))
    return out


MIRELLON = Plugin(
    "mirellon", 107,
    bitmaps={
        107: (609, 269, ANY, 1), 122: (52, 8, ANY, 1), 105: (19, 10, ANY, 1), 106: (12, 21, ANY, 1),
        104: (8, 16, ANY, 1), 103: (8, 16, ANY, 1),
        109: (8, 7, ANY, 1), 108: (8, 7, ANY, 1), 110: (8, 7, ANY, 1),
        132: (12, 9, ANY, 1), 130: (12, 9, ANY, 1), 133: (12, 9, ANY, 1),
        118: (18, 9, ANY, 1), 119: (18, 9, ANY, 1), 114: (18, 9, ANY, 1), 116: (18, 9, ANY, 1),
        121: (16, 10, ANY, 1), 120: (16, 10, ANY, 1), 127: (11, 12, ANY, 1), 129: (24, 11, ANY, 1),
    },
    lamps=_mirellon_lamps(),
    # the page chooses its read-out brush; the text is light grey 0xD6D6D6
    readouts=([(x, 86, 27, 10) for x in (227, 288, 349, 410, 468, 524)]
              + [(x, 205, 27, 10) for x in (226, 285, 346, 407, 467, 521)]
              + [(x, 219, 34, 10) for x in (222, 281, 342, 405, 464, 517)]
              + [(164, 21, 28, 10), (164, 40, 28, 10)]),
    readout_bg="dark",
)

# ---------------------------------------------------------------- Orvane

ORVANE = Plugin(
    "orvane", 130,
    bitmaps={
        130: (531, 356, ANY, 1), 176: (24, 11, ANY, 1),
        177: (17, 11, ANY, 1), 184: (17, 11, 8, 1), 191: (17, 11, ANY, 1), 190: (17, 11, 8, 1),
        186: (84, 15, ANY, 2), 175: (164, 15, ANY, 2), 188: (112, 10, ANY, 2), 185: (1284, 27, ANY, 12),
        120: (65, 7, 8, 1), 178: (457, 11, 8, 1), 187: (84, 6, 8, 1), 189: (101, 10, 8, 1),
    },
    strips=[
        (186, (56, 290, 42, 15), 2, [({1}, (56, 290, 42, 15))], ()),
        (175, (29, 73, 82, 15), 2, [({0}, (29, 73, 40, 15)), ({1}, (71, 73, 38, 15))], ()),
        (188, (257, 36, 56, 10), 2, [({0}, (257, 36, 25, 10)), ({1}, (295, 36, 17, 10))], ()),
        # frame = active side + 4 x lit button; 3, 7 and 11 are never shown
        (185, (365, 18, 107, 27), 12, [({4, 5, 6}, (365, 21, 30, 28)), ({8, 9, 10}, (397, 21, 30, 28))],
         (3, 7, 11)),
    ],
    fonts=[(120, *LED_FONT), (178, *TEXT_FONT),
           (187, "+-.0123456789kInf", [5, 3, 2, 6, 5, 6, 6, 6, 6, 5, 6, 6, 6, 6, 2, 5, 3], 6),
           (189, "/0123456789emnorst", [4, 6, 4, 6, 5, 6, 6, 6, 5, 6, 6, 4, 8, 6, 6, 6, 6, 5], 10)],
    dark=[(53, 267, 22, 17), (78, 267, 22, 17), (312, 268, 29, 17), (146, 20, 50, 10), (295, 20, 40, 10)],
)

# Pointer thumbs and their masks: (picture, mask, fader x, bar x)
ORVANE_POINTERS = [(177, 184, 122, 142), (191, 190, 207, 196), (177, 184, 366, 386)]

PLUGINS = [ECHORIN, TAVELIN, HALLMERE, SWIRLEN, MIRELLON, ORVANE]
