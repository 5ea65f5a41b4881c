"""Where the built artwork is (VELMORA_ARTWORK_DIR) and how to open it."""

import math
import os

from dib import Dib, luminance


def root():
    path = os.environ.get("VELMORA_ARTWORK_DIR")
    if not path:
        raise RuntimeError("set VELMORA_ARTWORK_DIR to the build tree's artwork folder")
    return path


def load(plugin, key):
    return Dib(os.path.join(root(), plugin, f"{plugin}_{key}.bmp"))


def frame(dib, index, width):
    """A strip's frame as a pixel accessor (x, y) -> colour."""
    return lambda x, y: dib.pixel(index * width + x, y)


def darkest_along(bg, pivot, degrees, r0, r1):
    """The darkest luminance on a ray from the pivot between two radii."""
    a = math.radians(degrees)
    best = 255
    for i in range(int(r0 * 4), int(r1 * 4) + 1):
        r = i / 4
        x = int(round(pivot[0] + r * math.cos(a)))
        y = int(round(pivot[1] - r * math.sin(a)))
        best = min(best, luminance(bg.pixel(x, y)))
    return best
