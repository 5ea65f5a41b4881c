"""Printed meter scales lie where the panels' needles point, and the
needles' colours can be seen (and found) on their cards."""

import math
import unittest

import expected
from dib import luminance, mean_luminance
from support import darkest_along, load


class EchorinMeter(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.bg = load("echorin", 104)

    # The scale's marks stand out beyond its arc (radius 24) by 3.5 pixels.
    def test_scale_marks_under_the_needle(self):
        for db in (-20, -10, -7, -5, -3, -2, -1, 0, 1, 2, 3):
            with self.subTest(db=db):
                deg = expected.echorin_needle_degrees(db)
                self.assertLess(darkest_along(self.bg, expected.ECHORIN_PIVOT, deg, 26, 27.5), 140)

    def test_no_marks_between_the_levels(self):
        # (the scale has minor marks at -15 and -8.5; these gaps have none)
        for a, b in ((-20, -15), (-15, -10), (-3, -2), (-1, 0)):
            with self.subTest(between=(a, b)):
                deg = (expected.echorin_needle_degrees(a) + expected.echorin_needle_degrees(b)) / 2
                self.assertGreater(darkest_along(self.bg, expected.ECHORIN_PIVOT, deg, 26, 27.5), 150)

    def test_card_is_light_and_free_of_the_needle_colour(self):
        face = self.bg.region(*expected.ECHORIN_FACE)
        self.assertNotIn(expected.ECHORIN_NEEDLE, face)
        self.assertGreater(mean_luminance(face), 150)

    def test_knob_caps_carry_the_dark_pointer(self):
        for box in expected.ECHORIN_KNOBS:
            with self.subTest(knob=box):
                self.assertGreater(mean_luminance(knob_sweep(self.bg, box, 0, 99, 180, 0)), 140)


def knob_sweep(bg, box, lo, hi, sweep, offset):
    """Background pixels near the centre along a knob pointer's positions."""
    x, y, w, h = box
    cx, cy = x + (w + 1) // 2, y + (h + 1) // 2
    out = []
    for pos in range(lo, hi + 1, max(1, (hi - lo) // 9)):
        a = math.radians((pos - lo + 1) * sweep / (hi - lo + 1) - offset)
        for r in (3, 4, 5, 6):
            out.append(bg.pixel(cx + int(r * math.cos(a)), cy - int(r * math.sin(a))))
    return out


class TavelinMeter(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.bg = load("tavelin", 130)
        cls.m = expected.TAVELIN_METER

    def _needle_pixels(self, d):
        """Background pixels under the needle for a displayed value d, from the
        face's lower edge to where the printed scale begins (radius 55)."""
        px, py = self.m["pivot"]
        a = math.radians(expected.editor_needle_degrees(d))
        out = []
        for i in range(0, 55 * 2 + 1):
            r = i / 2
            x, y = int(round(px + r * math.cos(a))), int(round(py - r * math.sin(a)))
            if y < self.m["bottom"]:
                out.append(self.bg.pixel(x, y))
        return out

    def test_the_black_needle_shows_over_its_whole_sweep(self):
        for d in (0.1, 0.3, 0.5, 0.708, 0.9, 1.0):
            with self.subTest(d=d):
                px = self._needle_pixels(d)
                self.assertGreater(len(px), 20)
                self.assertGreater(sum(luminance(p) > 120 for p in px) / len(px), 0.9)

    def test_zero_and_plus_three_are_marked(self):
        # 0 dB shows 3 dB down (0.708); +3 dB reaches the end of the scale.
        for d in (0.70794576, 1.0):
            with self.subTest(d=d):
                deg = expected.editor_needle_degrees(d)
                self.assertLess(darkest_along(self.bg, self.m["pivot"], deg, 58, 61), 140)


class HallmereMeter(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.bg = load("hallmere", "backgroud")
        cls.bg16 = load("hallmere", "backgroud256")

    def test_scale_marks_under_the_needle(self):
        for db in (-20, -10, -7, -5, -3, -1, 0, 1, 2, 3):
            with self.subTest(db=db):
                deg = expected.hallmere_needle_degrees(db)
                self.assertLess(darkest_along(self.bg, expected.HALLMERE_PIVOT, deg, 44, 46), 140)

    def test_card_under_the_black_needle_is_light(self):
        px, py = expected.HALLMERE_PIVOT
        for db in (-20, -10, -3, 0, 3):
            with self.subTest(db=db):
                a = math.radians(expected.hallmere_needle_degrees(db))
                ray = [self.bg.pixel(int(round(px + r * math.cos(a))), int(round(py - r * math.sin(a))))
                       for r in range(8, 40)]
                self.assertGreater(sum(luminance(p) > 120 for p in ray) / len(ray), 0.9)

    def test_knob_caps_carry_the_black_pointer(self):
        for box, lo, hi in expected.HALLMERE_KNOBS:
            with self.subTest(knob=box):
                self.assertGreater(mean_luminance(knob_sweep(self.bg, box, lo, hi, 270, 45)), 140)

    def test_palette_background_is_the_same_picture(self):
        # Block by block the 16-colour background reads as the 256-colour one.
        for by in range(0, 136 - 8, 8):
            for bx in range(0, 614 - 8, 8):
                a = mean_luminance(self.bg.region(bx, by, 8, 8))
                b = mean_luminance(self.bg16.region(bx, by, 8, 8))
                self.assertLess(abs(a - b), 24, f"block at {bx}, {by}")


class OrvaneAttenuationScale(unittest.TestCase):
    """The attenuation bars light from the top by the level of 1 - gain over
    11 dB; the printed marks stand where the lit edge reaches for each gain,
    so the scale reads the gain itself."""

    BAR = (249, 100, 9, 198)
    TICKS_X = (260, 261)  # the marks between the two bars

    @classmethod
    def setUpClass(cls):
        cls.bg = load("orvane", 130)

    def edge(self, db):
        x, y, w, h = self.BAR
        v = 1 - 10 ** (db / 20)
        level = -31.0 if v <= 0 else max(-31.0, min(0.0, 20 * math.log10(v)))
        return y + int(h * (max(level, -11.0) + 11) / 11)

    def brightest(self, rows):
        return max(luminance(self.bg.pixel(x, r)) for x in self.TICKS_X for r in rows)

    def test_marks_at_the_lit_edge_of_each_gain(self):
        plate = self.brightest(range(self.edge(-10) + 6, self.BAR[1] + self.BAR[3]))
        for db in (0, -3, -4, -5, -6, -7, -8, -9, -10):
            with self.subTest(db=db):
                e = self.edge(db)
                self.assertGreater(self.brightest(range(e - 1, e + 2)), plate + 40)
