"""Frame strips: each frame is its control's own size, and in frame f the
item that frame stands for is lit, brighter there than in the other frames."""

import itertools
import unittest

import expected
from dib import mean_luminance
from support import load


def frame_region(d, index, fw, box):
    x, y, w, h = box
    return [d.pixel(index * fw + i, j) for j in range(y, y + h) for i in range(x, x + w)]


class Strips(unittest.TestCase):
    def test_frames_and_lit_items(self):
        for p in expected.PLUGINS:
            for key, (cx, cy, cw, ch), count, items in p.strips:
                with self.subTest(plugin=p.name, strip=key):
                    d = load(p.name, key)
                    self.assertEqual((d.width, d.height), (cw * count, ch))
                    for f, (ix, iy, iw, ih) in items:
                        # the item's rectangle in the control, cut to the control
                        local = (ix - cx, iy - cy, min(iw, cw - (ix - cx)), min(ih, ch - (iy - cy)))
                        here = mean_luminance(frame_region(d, f, cw, local))
                        for other in range(count):
                            if other != f and (other, None) not in items:
                                there = mean_luminance(frame_region(d, other, cw, local))
                                self.assertGreater(here, there + 8, f"frame {f} vs {other}")

    def test_frames_differ(self):
        for p in expected.PLUGINS:
            for key, (cx, cy, cw, ch), count, items in p.strips:
                d = load(p.name, key)
                used = sorted({f for f, _ in items} | ({0} if len(items) < count else set()))
                for a, b in itertools.combinations(used, 2):
                    with self.subTest(plugin=p.name, strip=key, frames=(a, b)):
                        self.assertNotEqual(frame_region(d, a, cw, (0, 0, cw, ch)),
                                            frame_region(d, b, cw, (0, 0, cw, ch)))
