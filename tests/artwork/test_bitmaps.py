"""The generated panel bitmaps against what the panels rely on: file
format, sizes and depths, lamps, read-out wells and dark display areas."""

import os
import unittest

import expected
from dib import mean_luminance
from support import load, root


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
                names = {f for f in os.listdir(os.path.join(root(), p.name)) if f.endswith(".bmp")}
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
            colours = set()
            for box in p.readouts:
                with self.subTest(plugin=p.name, box=box):
                    found = set(bg.region(*box))
                    colours |= found
                    if p.readout_bg == "dark":
                        # a brush of the page's choosing: one dark colour under light text
                        self.assertEqual(len(found), 1)
                        self.assertLess(mean_luminance(list(found)), 60)
                    else:
                        self.assertEqual(found, {p.readout_bg})
            self.assertEqual(len(colours), 1, f"{p.name}: one brush for every read-out")

    def test_flat_areas(self):
        for p in expected.PLUGINS:
            for bg_key, box, colour in p.flat:
                with self.subTest(plugin=p.name, box=box):
                    self.assertEqual(set(load(p.name, bg_key).region(*box)), {colour})


class DisplayAreas(unittest.TestCase):
    """Where LED text is tinted over the background, the background is dark."""

    def test_dark_areas(self):
        for p in expected.PLUGINS:
            bg = load(p.name, p.background)
            for box in p.dark:
                with self.subTest(plugin=p.name, box=box):
                    self.assertLess(mean_luminance(bg.region(*box)), 40)
