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
            for key, (cx, cy, cw, ch), count, items, unused in p.strips:
                with self.subTest(plugin=p.name, strip=key):
                    d = load(p.name, key)
                    self.assertEqual((d.width, d.height), (cw * count, ch))
                    for lit, (ix, iy, iw, ih) in items:
                        # the item's rectangle in the control, cut to the control
                        local = (ix - cx, iy - cy, min(iw, cw - (ix - cx)), min(ih, ch - (iy - cy)))
                        seen = {f: mean_luminance(frame_region(d, f, cw, local))
                                for f in range(count) if f not in unused}
                        dimmest_lit = min(seen[f] for f in lit)
                        brightest_unlit = max(v for f, v in seen.items() if f not in lit)
                        self.assertGreater(dimmest_lit, brightest_unlit + 8, f"item at {(ix, iy)}")

    def test_frames_differ(self):
        for p in expected.PLUGINS:
            for key, (cx, cy, cw, ch), count, items, unused in p.strips:
                d = load(p.name, key)
                used = [f for f in range(count) if f not in unused]
                for a, b in itertools.combinations(used, 2):
                    with self.subTest(plugin=p.name, strip=key, frames=(a, b)):
                        self.assertNotEqual(frame_region(d, a, cw, (0, 0, cw, ch)),
                                            frame_region(d, b, cw, (0, 0, cw, ch)))


class PointerThumbs(unittest.TestCase):
    """Orvane's pointer thumbs come with an 8-bit coverage mask each, solid
    through the middle and pointing at the bar beside the fader."""

    def test_masks_point_at_their_bars(self):
        for picture, mask, fader_x, bar_x in expected.ORVANE_POINTERS:
            with self.subTest(mask=mask, fader=fader_x):
                m = load("orvane", mask)
                pic = load("orvane", picture)
                self.assertEqual((m.width, m.height), (pic.width, pic.height))
                self.assertEqual(m.palette, [(i, i, i) for i in range(256)])
                mid = m.height // 2
                self.assertTrue(all(m.index(x, mid) > 200 for x in range(2, m.width - 2)))
                # just inside the corners: solid away from the tip, clear beside it
                far = 1 if bar_x > fader_x else m.width - 2
                near = m.width - 2 if bar_x > fader_x else 1
                self.assertGreater(m.index(far, 1), 200)
                self.assertLess(m.index(near, 1), 30)
