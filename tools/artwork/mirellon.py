"""Mirellon, the equaliser: a slate powder-coated unit with six band strips
of width, gain and frequency sliders, two shelves with their own sliders,
a black response display and rows of small lit range keys."""

from common import controls, labels, material, plate
from common.bitmap import Artwork, Bitmap, file_list
from common.page import Lamps, fader_slot, thumb_offset, wells
from common.preview import Mock

PLUGIN = "mirellon"
SIZE = (609, 269)

# The read-outs' brush (the page's choice): dark glass; text 0xD6D6D6.
READOUT_BG = (18, 20, 24)
READOUT_INK = (214, 214, 214)

PLATE = (64, 70, 80)
PRINT = (226, 230, 236)
DIM = (166, 174, 186)
AMBER = (255, 176, 50)
GREEN = (100, 236, 96)
RED = (255, 56, 40)

BAND_X = {  # per band: width slider, gain read-out, gain slider, width read-out, frequency slider, frequency read-out
    "width": [220, 281, 342, 403, 463, 517], "gain_ro": [227, 288, 349, 410, 468, 524],
    "gain": [233, 294, 355, 416, 477, 528], "width_ro": [226, 285, 346, 407, 467, 521],
    "freq": [250, 311, 372, 433, 493, 547], "freq_ro": [222, 281, 342, 405, 464, 517],
}
RANGE_X = [221, 280, 341, 403, 462, 516]
SMALL_FREQ_X = [250, 311, 372, 434, 492, 546]
LARGE_FREQ_X = [247, 308, 371, 430, 491, 544]
SWITCHES = [(227, 252), (289, 252), (351, 252), (412, 252), (474, 252), (525, 252), (57, 86), (129, 86)]
RESETS = [(253, 17), (267, 17), (281, 17), (295, 17), (310, 17), (324, 17)]
RESET_ALL = (218, 16, 32, 14)
LOW_RESET = (14, 217, 11, 9)
HIGH_RESET = (186, 217, 11, 9)
SHELF_RANGE_X = [57, 81, 116, 140]
BYPASS = (78, 8, 52, 8)
X1 = (180, 99, 16, 10)
X10 = (15, 98, 16, 10)
CLIP = (28, 250, 11, 12)
DISPLAY = (34, 143, 146, 82)   # columns 34..179, rows 143..224

GAINH = (19, 10)
GAINV = (12, 21)
FREQV = (8, 16)
WIDTHV = (8, 16)

SLIDERS = (
    [((x, 111, 12, 75), WIDTHV, 0, 49) for x in BAND_X["width"]]
    + [((x, 101, 12, 100), GAINV, 0, 480) for x in BAND_X["gain"]]
    + [((x, 101, 12, 70), FREQV, 0, 100) for x in BAND_X["freq"]]
    + [((13, 143, 12, 60), GAINV, 0, 480), ((186, 143, 12, 60), GAINV, 0, 480),
       ((38, 71, 12, 60), FREQV, 0, 100), ((163, 71, 12, 60), FREQV, 0, 100)]
)
HSLIDERS = [((59, 23, 98, 10), GAINH, -240, 60), ((59, 41, 98, 10), GAINH, -240, 60)]
READOUTS = ([(x, 86, 27, 10) for x in BAND_X["gain_ro"]] + [(x, 205, 27, 10) for x in BAND_X["width_ro"]]
            + [(x, 219, 34, 10) for x in BAND_X["freq_ro"]] + [(164, 21, 28, 10), (164, 40, 28, 10)])

RANGE_KEYS = [(118, "6"), (119, "12"), (114, "18"), (116, "24")]
KEYS = [107, 122, 105, 106, 104, 103, 109, 108, 110, 132, 130, 133, 118, 119, 114, 116, 121, 120, 127, 129]


def files():
    return file_list(PLUGIN, KEYS)


_t = labels.printer(PRINT)


def _range_boxes():
    """Every gain-range key: (legend index, rectangle)."""
    out = []
    for x in RANGE_X:
        out += [(0, (x, 63, 18, 9)), (1, (x + 22, 63, 18, 9)), (2, (x, 75, 18, 9)), (3, (x + 22, 75, 18, 9))]
    for y in (101, 124):
        out += [(i, (x, y, 18, 9)) for i, x in enumerate(SHELF_RANGE_X)]
    return out


def _range_key(c, box, i, lit):
    controls.key(c, box, RANGE_KEYS[i][1], AMBER, lit, size=6, radius=1)


def _small_freq(c, box, lit):
    controls.rect_led(c, (box[0] + 1, box[1] + 1, box[2] - 2, box[3] - 2), GREEN, lit, radius=0.8)


def _large_freq(c, box, legend, lit):
    controls.key(c, box, legend, GREEN, lit, size=6, radius=1)


def _switch(c, box, lit):
    """A band's in/out switch: an oval key, lit red while the band is out."""
    x, y, w, h = box
    controls.key(c, box, "OUT", RED, lit, size=6, radius=h / 2 - 0.5)


def _scale_key(c, box, legend, lit):
    controls.key(c, box, legend, AMBER, lit, size=6, radius=1)


def _small_button(c, box, legend="", round_=False):
    x, y, w, h = box
    controls.key(c, box, legend, (200, 200, 200), False, size=6, radius=(h / 2 - 0.5) if round_ else 1,
                 text_dark=(200, 204, 210))


def _sliders(c):
    for box, thumb, lo, hi in SLIDERS:
        fader_slot(c, box, thumb, True, floor=(6, 6, 8))
    for box, thumb, lo, hi in HSLIDERS:
        fader_slot(c, box, thumb, False, floor=(6, 6, 8))
    # gain sliders: marks at full boost, flat and full cut
    for box, thumb, lo, hi in SLIDERS:
        x, y, w, h = box
        if thumb == GAINV:
            ys = [y + thumb_offset(p, lo, hi, h, thumb[1]) + thumb[1] / 2 for p in (0, 120, 240, 360, 480)]
            controls.ticks(c, ys, "y", x + w + 0.5, 2, DIM, 1.0)


def _bands(c):
    for k in range(6):
        x0 = RANGE_X[k]
        _t(c, (x0 + 20, 52), f"BAND {k + 1}", size=7, spacing=0.5)
        for i, (xs, ys) in enumerate(((SMALL_FREQ_X[k], 176), (SMALL_FREQ_X[k], 185), (SMALL_FREQ_X[k], 193))):
            _small_freq(c, (xs, ys, 8, 7), False)
            _t(c, (xs + 10, ys + 3.5), "HML"[i], "lm", DIM, 6)
        for legend, dx in (("L", -26), ("M", -13), ("H", 0)):
            _large_freq(c, (LARGE_FREQ_X[k] + dx, 241, 12, 9), legend, False)
    for box in [(x, y, 24, 11) for x, y in SWITCHES]:
        _switch(c, box, False)
    for i, b in _range_boxes():
        _range_key(c, b, i, False)
    # the right-hand legend of each row of the band strips
    for y, text in ((69, "RANGE"), (91, "GAIN dB"), (210, "WIDTH oct"), (224, "FREQ Hz"), (257, "BAND")):
        _t(c, (564, y), text, "lm", DIM, 6, "condensed-bold")
    _t(c, (564, 185), "RANGE", "lm", DIM, 6)


def _top_row(c):
    _t(c, (218, 9), "RESET", "lm", DIM, 6, spacing=0.6)
    _small_button(c, RESET_ALL, "ALL")
    for k, (x, y) in enumerate(RESETS):
        _small_button(c, (x, y, 9, 11), str(k + 1))
    controls.key(c, BYPASS, "BYPASS", RED, False, size=6, spacing=0.6, radius=1)
    for box, label in (((59, 23, 98, 10), "IN"), ((59, 41, 98, 10), "OUT")):
        _t(c, (55, box[1] + 5), label, "rm", size=7)
        x, y, w, h = box
        xs = [x + thumb_offset(v, -240, 60, w, GAINH[0]) + GAINH[0] / 2 for v in (-240, -120, 0, 60)]
        controls.ticks(c, xs, "x", y + h + 0.5, 2, DIM, 1.0)
    for v, text in ((-240, "-24"), (-120, "-12"), (0, "0"), (60, "+6")):
        _t(c, (59 + thumb_offset(v, -240, 60, 98, GAINH[0]) + GAINH[0] / 2, 57), text, "mm", DIM, 6)


def _shelves(c):
    _t(c, (69, 79), "LOW", size=7, spacing=0.6)
    _t(c, (141, 79), "HIGH", size=7, spacing=0.6)
    _t(c, (107.5, 105.5), "LO", size=6, colour=DIM)
    _t(c, (107.5, 128.5), "HI", size=6, colour=DIM)
    _t(c, (107.5, 93), "SHELF", size=6, colour=DIM, spacing=0.6)
    _scale_key(c, X10, "x10", False)
    _scale_key(c, X1, "x1", False)
    _t(c, (23, 92), "FREQ", size=6, colour=DIM)
    _t(c, (188, 93), "FREQ", size=6, colour=DIM)
    _small_button(c, LOW_RESET, "R")
    _small_button(c, HIGH_RESET, "R", round_=True)
    _t(c, (19, 211), "GAIN", size=6, colour=DIM)
    _t(c, (192, 211), "GAIN", size=6, colour=DIM)


def _display(c):
    x, y, w, h = DISPLAY
    plate.inlay(c, (x - 6, y - 6, w + 12, h + 12), 4, (22, 24, 28), border_dark=0.5, border_light=1.5)
    plate.recess(c, (x - 2, y - 2, w + 4, h + 4), 2, fill=(0, 0, 0), depth=0.5, rim=1.4)
    c.fill(DISPLAY, (0, 0, 0))
    # dB marks on the bezel at +24, +12, 0, -12, -24 (the rows the columns use)
    for yy in (143, 163, 183, 203, 224):
        c.fill((x - 5, yy, 3, 1), DIM)
    # frequencies along the bottom, at the columns that show them
    import math
    for f, text in ((20, "20"), (100, "100"), (1000, "1k"), (10000, "10k")):
        i = 146 / 3 * math.log10(f / 20)
        c.fill((int(x + i), y + h + 2, 1, 2), DIM)
        _t(c, (x + i + 0.5, y + h + 8), text, "mm", DIM, 6)


def _branding(c):
    labels.logo(c, (48, 250), "MIRELLON", "serif-bold-italic", 14, PRINT, "lm", 0.6)
    _t(c, (146, 246), "VELMORA", "lm", AMBER, 6, spacing=1.2)
    _t(c, (146, 255), "8-BAND EQ", "lm", DIM, 6, "condensed", spacing=0.6)


def plate_canvas():
    c = material.powder(*SIZE, PLATE, seed=107)
    plate.edge_light(c, (0, 0, *SIZE), 1.4, 0.5, 2)
    for sx, sy in ((6, 6), (602, 6), (6, 262), (602, 262)):
        plate.screw(c, sx, sy, 3.2, angle=(sx * 3 + sy) % 90, head=(176, 178, 184))
    _display(c)
    _sliders(c)
    _top_row(c)
    _shelves(c)
    _bands(c)
    _t(c, (33.5, 241), "CLIP", size=6, colour=DIM)
    controls.led(c, CLIP[0] + 5.5, CLIP[1] + 6, 3.6, RED, False)
    _branding(c)
    for box in READOUTS:
        controls.window(c, box, READOUT_BG, bezel=1)
    for xx in (208.5,):
        plate.rule(c, (xx, 10), (xx, 262))
    plate.rule(c, (10, 66.5), (204, 66.5))
    wells(c, READOUTS, READOUT_BG)
    c.fill(DISPLAY, (0, 0, 0))
    return c


def _thumbs():
    return [Bitmap(105, controls.fader_cap(*GAINH, False, "silver", ridges=2), 8, "gainh: input and output gain thumb"),
            Bitmap(106, controls.fader_cap(*GAINV, True, "silver", ridges=3), 8, "gainv: band and shelf gain thumb"),
            Bitmap(104, controls.fader_cap(*FREQV, True, "black", ridges=2, line=GREEN), 8, "freqv: frequency thumb"),
            Bitmap(103, controls.fader_cap(*WIDTHV, True, "grey", ridges=2, line=(30, 30, 34)), 8, "widthv: width thumb")]


def build():
    c = plate_canvas()
    bg = Bitmap(107, c, 8, "background", reserved=[READOUT_BG, (0, 0, 0)])
    lamps = Lamps(c, bg)
    k = 0
    out = [bg, lamps.bitmap(122, BYPASS, lambda q: controls.key(q, BYPASS, "BYPASS", RED, True, size=6, spacing=0.6, radius=1), "bypass"),
           *_thumbs()]
    for key, row, name in ((109, 176, "high"), (108, 185, "mid"), (110, 193, "low")):
        box = (SMALL_FREQ_X[k], row, 8, 7)
        out.append(lamps.bitmap(key, box, lambda q, b=box: _small_freq(q, b, True), f"{name}: small frequency-range lamp"))
    for key, dx, legend, name in ((132, 0, "H", "highII"), (130, -13, "M", "midII"), (133, -26, "L", "lowII")):
        box = (LARGE_FREQ_X[k] + dx, 241, 12, 9)
        out.append(lamps.bitmap(key, box, lambda q, b=box, t=legend: _large_freq(q, b, t, True), f"{name}: large frequency-range lamp"))
    for i, (key, legend) in enumerate(RANGE_KEYS):
        box = _range_boxes()[i][1]
        out.append(lamps.bitmap(key, box, lambda q, b=box, j=i: _range_key(q, b, j, True), f"gain range {legend} dB"))
    out.append(lamps.bitmap(121, X1, lambda q: _scale_key(q, X1, "x1", True), "x1: high shelf lower range"))
    out.append(lamps.bitmap(120, X10, lambda q: _scale_key(q, X10, "x10", True), "x10: low shelf upper range"))
    out.append(lamps.bitmap(127, CLIP, lambda q: controls.led(q, CLIP[0] + 5.5, CLIP[1] + 6, 3.6, RED, True), "gain: clip lamp"))
    box = (*SWITCHES[0], 24, 11)
    out.append(lamps.bitmap(129, box, lambda q: _switch(q, box, True), "out: band switched off"))
    return Artwork(PLUGIN, out, KEYS)


# ------------------------------------------------------------------ mock-up

def _curve_columns(m, levels):
    """Columns of the response display as the page draws them, for levels in dB:
    coloured from the bottom up to the level, the grey 0 dB line at row 183."""
    for i, level in enumerate(levels):
        level = max(-24.0, min(24.0, level))
        y = int(224 - (level + 24) * 0.020408163 * 82)
        t = i * 0.00684931506849315
        colour = (41 + int(182 * t), 243 - int(228 * t), 6 + int(12 * t))
        for row in range(143, 225):
            if row == 184:
                c = (0x90, 0x90, 0x90)
            elif row == 183:
                c = (0x78, 0x78, 0x78)
            else:
                c = colour if row >= y else (0, 0, 0)
            m.d.point((34 + i, row), fill=c)


def mockup(art):
    """A boost at 120 Hz, a cut at 4 kHz and a lifted top, band 6 switched out."""
    import math
    m = Mock(art[107].stored())
    for (x, y, w, h), thumb, lo, hi in SLIDERS:
        pos = {0: 40, 480: 180, 100: 50}.get(hi, 0)
        key = {WIDTHV: 103, GAINV: 106, FREQV: 104}[thumb]
        if thumb == WIDTHV and hi == 49:
            pos = 40
        m.blit(art[key].stored(), x, y + thumb_offset(pos, lo, hi, h, thumb[1]), clip=(x, y, w, h))
    for (x, y, w, h), thumb, lo, hi in HSLIDERS:
        m.blit(art[105].stored(), x + thumb_offset(0, lo, hi, w, thumb[0]), y, clip=(x, y, w, h))
    boxes = _range_boxes()
    for band in range(8):
        i, b = boxes[band * 4 + (1 if band in (1, 4) else 0)]
        m.blit(art[RANGE_KEYS[i][0]].stored(), b[0], b[1])
    for k in range(6):
        rng = 0 if k < 2 else 1 if k < 4 else 2
        m.blit(art[(109, 108, 110)[2 - rng]].stored(), SMALL_FREQ_X[k], (193, 185, 176)[rng])
        m.blit(art[(133, 130, 132)[rng]].stored(), LARGE_FREQ_X[k] + (-26, -13, 0)[rng], 241)
    m.blit(art[129].stored(), *SWITCHES[5])
    m.blit(art[121].stored(), X1[0], X1[1])
    m.blit(art[120].stored(), X10[0], X10[1])
    texts = ["3.0", "6.0", "0.0", "-4.5", "0.0", "0.0", "1.0", "0.8", "1.0", "2.0", "1.0", "1.0",
             "50", "120", "400", "4000", "5000", "8000", "0.0", "-1.5"]
    for box, t in zip(READOUTS, texts):
        m.static_text(box, t, READOUT_INK, READOUT_BG, size=9)
    levels = []
    for i in range(146):
        f = 20 * 10 ** (3 * i / 146)
        levels.append(6 * math.exp(-(math.log2(f / 120) ** 2) * 2) - 4.5 * math.exp(-(math.log2(f / 4000) ** 2) * 1.5)
                      + 3 / (1 + (8000 / f) ** 2))
    _curve_columns(m, levels)
    return m
