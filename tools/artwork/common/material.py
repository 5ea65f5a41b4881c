"""Faceplate finishes: brushed aluminium, anodised and powder-coated metal.

Every texture comes from a seeded generator, so the same seed always gives
the same pixels.
"""

import numpy as np
from PIL import Image, ImageFilter

from .canvas import Canvas, rgb


def _soft(noise, radius):
    lo, hi = float(noise.min()), float(noise.max())
    scale = 255.0 / (hi - lo) if hi > lo else 1.0
    img = Image.fromarray(((noise - lo) * scale).astype(np.uint8), "L")
    out = np.asarray(img.filter(ImageFilter.GaussianBlur(radius)), dtype=np.float32) / scale + lo
    return (out - out.mean()) / (out.std() + 1e-6)


def _lighting(h, top, bottom):
    return np.linspace(top, bottom, h, dtype=np.float32)[:, None, None]


def brushed(w, h, base, seed, streak=0.026, grain=0.012, light=(1.05, 0.95)):
    """Aluminium brushed along x: long fine streaks over a little grain."""
    rng = np.random.default_rng(seed)
    k = 90
    n = rng.normal(size=(h, w + k)).astype(np.float32)
    c = np.cumsum(n, axis=1)
    streaks = (c[:, k:] - c[:, :-k])[:, :w] / np.sqrt(k)
    # Rows differ a little as a real brushing pass does.
    rows = _soft(rng.normal(size=(h, 8)).astype(np.float32), 1.2)[:, :1]
    fine = rng.normal(size=(h, w)).astype(np.float32)
    t = streaks * streak + fine * grain + rows * streak * 0.6
    px = rgb(base) * (1 + t[..., None]) * _lighting(h, *light)
    return Canvas.of(px)


def anodised(w, h, base, seed, grain=0.022, mottle=0.012, light=(1.06, 0.94)):
    """Bead-blasted anodised metal: a fine even grain and faint mottling."""
    rng = np.random.default_rng(seed)
    fine = _soft(rng.normal(size=(h, w)).astype(np.float32), 0.55)
    broad = _soft(rng.normal(size=(h, w)).astype(np.float32), 9.0)
    t = fine * grain + broad * mottle
    px = rgb(base) * (1 + t[..., None]) * _lighting(h, *light)
    return Canvas.of(px)


def powder(w, h, base, seed, grain=0.03, light=(1.04, 0.96)):
    """Powder coat: a slightly coarser, softer grain."""
    rng = np.random.default_rng(seed)
    fine = _soft(rng.normal(size=(h, w)).astype(np.float32), 0.8)
    blot = _soft(rng.normal(size=(h, w)).astype(np.float32), 2.2)
    t = fine * grain + blot * grain * 0.5
    px = rgb(base) * (1 + t[..., None]) * _lighting(h, *light)
    return Canvas.of(px)
