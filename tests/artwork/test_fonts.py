"""Bitmap fonts: coverage pictures with a grey colour table, glyphs in
ascending character code with exactly the widths given, each glyph drawn
inside its own cell."""

import unittest

import expected
from support import load


def ink(font, x, w):
    """Coverage of each row of a glyph cell, summed."""
    return [sum(font.index(i, y) for i in range(x, x + w)) for y in range(font.height)]


class Fonts(unittest.TestCase):
    def test_grey_table_gives_coverage_in_the_blue_byte(self):
        for p in expected.PLUGINS:
            for key, *_ in p.fonts:
                with self.subTest(plugin=p.name, font=key):
                    f = load(p.name, key)
                    self.assertEqual(f.bits, 8)
                    self.assertEqual(f.palette, [(i, i, i) for i in range(256)])

    def test_widths_add_up_to_the_strip(self):
        for p in expected.PLUGINS:
            for key, chars, widths, height in p.fonts:
                with self.subTest(plugin=p.name, font=key):
                    f = load(p.name, key)
                    self.assertEqual(len(chars), len(widths))
                    self.assertEqual(f.width, sum(widths))
                    self.assertEqual(f.height, height)

    def test_every_glyph_inside_its_cell(self):
        for p in expected.PLUGINS:
            for key, chars, widths, _ in p.fonts:
                f = load(p.name, key)
                for ch, x, w in expected.font_cells(chars, widths):
                    with self.subTest(plugin=p.name, font=key, ch=ch):
                        total = sum(ink(f, x, w))
                        if ch == " ":
                            self.assertEqual(total, 0)
                            continue
                        self.assertGreaterEqual(total, 200)
                        # a clear column where one glyph meets the next, so
                        # text set from the strip never runs together
                        edge = sum(f.index(x + w - 1, y) for y in range(f.height))
                        self.assertLess(edge, 64, "glyph runs into the next cell")

    def test_plus_lies_before_comma_in_the_text_font(self):
        chars, widths, _ = expected.TEXT_FONT
        cells = {ch: (x, w) for ch, x, w in expected.font_cells(chars, widths)}
        self.assertLess(cells["+"][0], cells[","][0])
        for p in expected.PLUGINS:
            for key, fchars, *_ in p.fonts:
                if fchars != chars:
                    continue
                with self.subTest(plugin=p.name, font=key):
                    f = load(p.name, key)
                    plus, comma = ink(f, *cells["+"]), ink(f, *cells[","])
                    # "+" is ink above the baseline, "," reaches below it
                    self.assertGreater(sum(plus[2:8]), sum(plus[9:]) * 4)
                    self.assertGreater(sum(comma[8:]), 0)
                    self.assertEqual(sum(comma[:5]), 0)

    def test_led_digits_differ_as_segments_do(self):
        for p in expected.PLUGINS:
            for key, chars, widths, h in p.fonts:
                if "8" not in chars or not set("01").issubset(chars) or len(chars) > 20:
                    continue
                with self.subTest(plugin=p.name, font=key):
                    f = load(p.name, key)
                    cells = {ch: (x, w) for ch, x, w in expected.font_cells(chars, widths)}
                    lit = {ch: sum(ink(f, *cells[ch])) for ch in "18"}
                    self.assertGreater(lit["8"], lit["1"] * 2)
                    if "-" in cells:
                        rows = ink(f, *cells["-"])
                        self.assertEqual(rows[0], 0)
                        self.assertEqual(rows[-1], 0)
                        self.assertGreater(max(rows), 0)
