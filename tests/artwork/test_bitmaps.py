"""The generated panel bitmaps against what the panels rely on.

  test_bitmaps.py ARTWORK_DIR     (ARTWORK_DIR/<plug-in>/<plug-in>_<key>.bmp)
"""

import math
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import expected  # noqa: E402
from dib import Dib, luminance, mean_luminance  # noqa: E402

ROOT = None


def load(plugin, key):
    return Dib(os.path.join(ROOT, plugin, f"{plugin}_{key}.bmp"))


class FileFormat(unittest.TestCase):
    """Every bitmap is a plain uncompressed DIB of the bound size and depth,
    with a colour table that fits its depth."""

    def test_every_bitmap(self):
        for p in expected.PLUGINS:
            for key, (w, h, bits, frames) in p.bitmaps.items():
                with self.subTest(plugin=p.name, key=key):
                    d = load(p.name, key)
                    self.assertEqual(d.file_size, len(d.data))
                    self.assertEqual(d.header_size, 40)
                    self.assertEqual((d.width, d.height), (w, h))
                    self.assertEqual(d.planes, 1)
                    self.assertEqual(d.compression, 0)
                    if bits is None:
                        self.assertIn(d.bits, (4, 8, 24))
                    else:
                        self.assertEqual(d.bits, bits)
                    if d.bits == 24:
                        self.assertEqual(d.colours_used, 0)
                    else:
                        self.assertGreaterEqual(len(d.palette), 2)
                        self.assertLessEqual(len(d.palette), 1 << d.bits)
                        used = {d.index(x, y) for y in range(h) for x in range(w)}
                        self.assertLess(max(used), len(d.palette))
                    self.assertEqual(len(d.data), d.pixel_offset + d.stride * h)

    def test_no_stray_files(self):
        for p in expected.PLUGINS:
            with self.subTest(plugin=p.name):
                names = {f for f in os.listdir(os.path.join(ROOT, p.name)) if f.endswith(".bmp")}
                self.assertEqual(names, {f"{p.name}_{k}.bmp" for k in p.bitmaps})


class Lamps(unittest.TestCase):
    """A lamp bitmap, drawn over the background at its area, shows something
    lit there: it differs from the unlit plate and is brighter."""

    def test_lit_lamps_stand_out(self):
        for p in expected.PLUGINS:
            for key, bg_key, x, y in p.lamps:
                with self.subTest(plugin=p.name, lamp=key, at=(x, y)):
                    lamp = load(p.name, key)
                    bg = load(p.name, bg_key)
                    lit = lamp.region(0, 0, lamp.width, lamp.height)
                    unlit = bg.region(x, y, lamp.width, lamp.height)
                    self.assertGreater(mean_luminance(lit), mean_luminance(unlit) + 8)


class Readouts(unittest.TestCase):
    """The static read-outs fill their rectangles with the page's brush; the
    background under them is that colour exactly, so nothing shows round a
    read-out's edge."""

    def test_readout_wells(self):
        for p in expected.PLUGINS:
            if p.readout_bg is None:
                continue
            bg = load(p.name, p.background)
            for box in p.readouts:
                with self.subTest(plugin=p.name, box=box):
                    self.assertEqual(set(bg.region(*box)), {p.readout_bg})

    def test_flat_areas(self):
        for p in expected.PLUGINS:
            for bg_key, box, colour in p.flat:
                with self.subTest(plugin=p.name, box=box):
                    self.assertEqual(set(load(p.name, bg_key).region(*box)), {colour})


def _ink_along(bg, pivot, degrees, r0, r1, dark=100):
    """The darkest luminance on the ray from the pivot between two radii."""
    a = math.radians(degrees)
    best = 255
    for i in range(int(r0 * 4), int(r1 * 4) + 1):
        r = i / 4
        x = int(round(pivot[0] + r * math.cos(a)))
        y = int(round(pivot[1] - r * math.sin(a)))
        best = min(best, luminance(bg.pixel(x, y)))
    return best


class EchorinMeter(unittest.TestCase):
    """The printed scale lies where the page's needle points for each level,
    and the card lets the needle colour be found and seen."""

    @classmethod
    def setUpClass(cls):
        cls.bg = load("echorin", 104)

    # The scale's marks stand out beyond its arc (radius 24) by 3.5 pixels.
    def test_scale_marks_under_the_needle(self):
        for db in (-20, -10, -7, -5, -3, -2, -1, 0, 1, 2, 3):
            with self.subTest(db=db):
                deg = expected.echorin_needle_degrees(db)
                self.assertLess(_ink_along(self.bg, expected.ECHORIN_PIVOT, deg, 26, 27.5), 140)

    def test_no_marks_between_the_levels(self):
        # (the scale has minor marks at -15 and -8.5; these gaps have none)
        for a, b in ((-20, -15), (-15, -10), (-3, -2), (-1, 0)):
            with self.subTest(between=(a, b)):
                deg = (expected.echorin_needle_degrees(a) + expected.echorin_needle_degrees(b)) / 2
                self.assertGreater(_ink_along(self.bg, expected.ECHORIN_PIVOT, deg, 26, 27.5), 150)

    def test_card_is_light_and_free_of_the_needle_colour(self):
        face = self.bg.region(*expected.ECHORIN_FACE)
        self.assertNotIn(expected.ECHORIN_NEEDLE, face)
        self.assertGreater(mean_luminance(face), 150)

    def test_knob_caps_carry_the_dark_pointer(self):
        for x, y, w, h in expected.ECHORIN_KNOBS:
            cx, cy = x + (w + 1) // 2, y + (h + 1) // 2
            with self.subTest(knob=(x, y)):
                samples = []
                for pos in range(0, 100, 11):
                    a = math.radians((pos + 1) * 180 / 100)
                    for r in (3, 4, 5, 6):
                        samples.append(self.bg.pixel(cx + int(r * math.cos(a)), cy - int(r * math.sin(a))))
                self.assertGreater(mean_luminance(samples), 140)


if __name__ == "__main__":
    ROOT = sys.argv.pop(1)
    unittest.main(verbosity=1)
