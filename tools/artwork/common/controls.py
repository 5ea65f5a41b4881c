"""Drawn parts of a control surface: fader slots and caps, scales, knob
bodies, LEDs, illuminated keys, display windows and meter faces."""

import math

import numpy as np

from . import labels
from .canvas import Canvas, Mask, Shape, radial_gradient, rgb, vertical_gradient
from .plate import recess, rounded_mask


# ---------------------------------------------------------------- slots, scales

def slot(canvas, box, floor=(14, 14, 16), radius=None):
    """The groove a fader runs in: a dark recess with a lit lower lip."""
    x, y, w, h = box
    r = min(w, h) / 2 if radius is None else radius
    recess(canvas, box, r, fill=floor, depth=0.5, rim=1.45)
    # A faint sheen along the groove floor, as light catches its far wall.
    if h > w:
        sheen = Mask(np.ones((h - 2, 1)) * 0.25, x + w // 2, y + 1)
    else:
        sheen = Mask(np.ones((1, w - 2)) * 0.25, x + 1, y + h // 2)
    canvas.shade(sheen, 1.9)


def ticks(canvas, positions, axis, at, length, colour, width=1.0, opacity=1.0):
    """Scale marks: positions along axis ("y" for a vertical scale), each
    from `at` across the axis for `length` pixels (negative: the other way)."""
    for p in positions:
        if axis == "y":
            p0, p1 = (at, p), (at + length, p)
        else:
            p0, p1 = (p, at), (p, at + length)
        box = (min(p0[0], p1[0]) - 1, min(p0[1], p1[1]) - 1, max(p0[0], p1[0]) + 1, max(p0[1], p1[1]) + 1)
        s = Shape.around(box)
        if axis == "y":
            s.rect((min(p0[0], p1[0]), p - width / 2, max(p0[0], p1[0]), p + width / 2))
        else:
            s.rect((p - width / 2, min(p0[1], p1[1]), p + width / 2, max(p0[1], p1[1])))
        canvas.lay(s.mask(), colour, opacity)


# ---------------------------------------------------------------- fader caps

CAP_STYLES = {
    # body colours from the lit top to the shaded bottom, grip ridge tone, indicator
    "black": dict(top=(92, 94, 100), mid=(38, 39, 43), bottom=(16, 16, 18), ridge=(120, 122, 128), line=(240, 240, 236)),
    "grey": dict(top=(196, 198, 202), mid=(120, 122, 128), bottom=(58, 60, 64), ridge=(230, 232, 236), line=(30, 30, 34)),
    "silver": dict(top=(236, 236, 238), mid=(168, 170, 176), bottom=(86, 88, 94), ridge=(250, 250, 252), line=(20, 20, 24)),
    "cream": dict(top=(246, 240, 222), mid=(200, 190, 164), bottom=(110, 102, 86), ridge=(255, 252, 240), line=(30, 24, 20)),
}


def fader_cap(w, h, vertical, style="black", line=None, shadow=0, ridges=3):
    """A fader cap seen from the front: a moulded block lit from above with a
    concave grip, ridges either side of the indicator line, and an optional
    shadow band of `shadow` pixels on the far side (the part a control that
    is narrower than its thumb cuts off). vertical: the fader travels
    vertically, so ridges and indicator run across the width."""
    st = dict(CAP_STYLES[style])
    if line is not None:
        st["line"] = line
    c = Canvas(w, h, (22, 22, 24))
    cw, ch = (w - shadow, h) if vertical else (w, h - shadow)
    m = rounded_mask((0, 0, cw, ch), 1.5)
    along = ch if vertical else cw
    u = (np.arange(along, dtype=np.float32) + 0.5) / along
    # The grip is a saddle: raised, lit rims at both ends of the travel axis
    # and a shaded dip where the indicator sits.
    profile = 0.82 + 0.3 * np.abs(2 * u - 1) ** 1.4
    # Light from above over the whole cap, a darker front skirt at the bottom.
    t = (np.arange(ch, dtype=np.float32) + 0.5) / ch
    light = rgb(st["top"])[None, :] * (1 - t[:, None]) ** 1.2 + rgb(st["bottom"])[None, :] * (1 - (1 - t[:, None]) ** 1.2)
    light = light * 0.5 + rgb(st["mid"])[None, :] * 0.5
    paint = np.zeros((h, w, 3), dtype=np.float32)
    paint[:ch, :cw] = light[:, None, :]
    cross_n = cw if vertical else ch
    v = (np.arange(cross_n, dtype=np.float32) + 0.5) / cross_n
    rounding = 0.8 + 0.22 * np.sin(v * math.pi) ** 0.6
    if vertical:
        paint[:ch, :cw] *= profile[:, None, None] * rounding[None, :, None]
    else:
        paint[:ch, :cw] *= profile[None, :, None] * rounding[:, None, None]
    c.lay(m, paint)
    mid = along / 2
    step = max(2, int(round(along / (2 * ridges + 4))))
    for i in range(1, ridges + 1):
        for sign in (-1, 1):
            p = int(round(mid + sign * (i * step + 1))) - (1 if sign < 0 else 0)
            if 1 <= p < along - 2:
                if vertical:
                    c.lay(Mask(np.ones((1, cw - 4)) * 0.55, 2, p), st["ridge"])
                    c.shade(Mask(np.ones((1, cw - 4)), 2, p + 1), 0.62)
                else:
                    c.lay(Mask(np.ones((ch - 4, 1)) * 0.55, p, 2), st["ridge"])
                    c.shade(Mask(np.ones((ch - 4, 1)), p + 1, 2), 0.62)
    # the indicator: one line on odd sizes, two on even ones, at the centre
    p0 = int(math.floor(mid - 0.5)) if along % 2 == 0 else int(mid)
    n = 2 if along % 2 == 0 else 1
    if vertical:
        c.lay(Mask(np.ones((n, cw - 2)), 1, p0), st["line"])
    else:
        c.lay(Mask(np.ones((ch - 2, n)), p0, 1), st["line"])
    inner = rounded_mask((1, 1, cw - 2, ch - 2), 1)
    c.shade(m.minus(inner), 0.5)
    c.shade(Mask(np.ones((1, cw - 4)), 2, 1), 1.25)
    return c


# ---------------------------------------------------------------- knobs

def knob_body(canvas, cx, cy, r, cap=(210, 210, 212), skirt=(40, 40, 44), knurl=True, skirt_width=2.5):
    """A round knob seen from the front: shadow, knurled skirt, domed cap
    lit from the upper left. The pointer is the panel's to draw."""
    box = (cx - r - 4, cy - r - 4, cx + r + 5, cy + r + 5)
    shadow = Shape.around(box).circle(cx + 0.8, cy + 1.6, r + 0.6).mask()
    canvas.shade(shadow.blurred(1.3), 0.45)
    outer = Shape.around(box).circle(cx, cy, r).mask()
    x, y, w, h = outer.box
    canvas.lay(outer, vertical_gradient(w, h, [v * 1.6 for v in skirt], [v * 0.6 for v in skirt]))
    if knurl:
        teeth = Shape.around(box)
        n = max(12, int(r * 4))
        for i in range(n):
            a = 2 * math.pi * i / n
            teeth.line([(cx + math.cos(a) * (r - skirt_width), cy + math.sin(a) * (r - skirt_width)),
                        (cx + math.cos(a) * r, cy + math.sin(a) * r)], 0.5)
        canvas.shade(teeth.mask().times(outer), 1.5)
    ci = r - skirt_width
    top = Shape.around(box).circle(cx, cy, ci).mask()
    x, y, w, h = top.box
    canvas.lay(top, radial_gradient(w, h, cx - x - ci * 0.35, cy - y - ci * 0.45, ci * 1.8,
                                    [min(255, v * 1.12) for v in cap], [v * 0.72 for v in cap]))
    rim = top.minus(Shape.around(box).circle(cx, cy, ci - 0.7).mask())
    canvas.shade(rim, 0.8)


def dial_scale(canvas, cx, cy, radius, angles, colour, length=3.0, width=1.0, major=()):
    """Marks around a knob at angles in degrees (counter-clockwise, 0 right)."""
    s = Shape.around((cx - radius - length - 2, cy - radius - length - 2, cx + radius + length + 2, cy + radius + length + 2))
    for a in angles:
        t = math.radians(a)
        ln = length * (1.6 if a in major else 1.0)
        s.line([(cx + math.cos(t) * radius, cy - math.sin(t) * radius),
                (cx + math.cos(t) * (radius + ln), cy - math.sin(t) * (radius + ln))], width)
    canvas.lay(s.mask(), colour)


# ---------------------------------------------------------------- lamps

def led(canvas, cx, cy, r, hue, lit, bezel=True):
    """A round LED in a bezel; lit: a bright core, saturated lens and a halo
    on the plate; unlit: a dark tinted dome with a small reflection."""
    box = (cx - r * 3, cy - r * 3, cx + r * 3 + 1, cy + r * 3 + 1)
    if bezel:
        ring = Shape.around(box).circle(cx, cy, r + 1.1).mask()
        canvas.lay(ring, (18, 18, 20))
        canvas.shade(Shape.around(box).circle(cx, cy + 0.6, r + 1.2).mask().minus(ring), 1.3)
    lens = Shape.around(box).circle(cx, cy, r).mask()
    x, y, w, h = lens.box
    hue = rgb(hue)
    if lit:
        core = hue * 0.35 + 255 * 0.65
        paint = radial_gradient(w, h, cx - x, cy - y - r * 0.1, r * 1.05, core, hue * 0.85)
        canvas.glow(Shape.around(box).circle(cx, cy, r * 1.2).mask().blurred(r * 0.9 + 0.6), hue, 0.55)
    else:
        paint = radial_gradient(w, h, cx - x - r * 0.3, cy - y - r * 0.3, r * 1.4, hue * 0.42 + 18, hue * 0.12 + 6)
    canvas.lay(lens, paint)
    glint = Shape.around(box).circle(cx - r * 0.35, cy - r * 0.4, max(0.6, r * 0.32)).mask()
    canvas.lay(glint, (255, 255, 255), 0.5 if lit else 0.35)


def rect_led(canvas, box, hue, lit, radius=1.0):
    """A rectangular LED bar (for lamps narrower than a round LED)."""
    x, y, w, h = box
    frame = rounded_mask((x - 1, y - 1, w + 2, h + 2), radius + 1)
    canvas.lay(frame, (16, 16, 18))
    lens = rounded_mask(box, radius)
    hue = rgb(hue)
    lx, ly, lw, lh = lens.box
    if lit:
        canvas.lay(lens, vertical_gradient(lw, lh, hue * 0.4 + 150, hue * 0.9))
        canvas.glow(lens.blurred(1.6), hue, 0.5)
    else:
        canvas.lay(lens, vertical_gradient(lw, lh, hue * 0.3 + 14, hue * 0.12 + 6))
    canvas.lay(Mask(np.ones((1, max(1, w - 2))), x + 1, y), (255, 255, 255), 0.35 if lit else 0.18)


def key(canvas, box, label, hue, lit, face="condensed-bold", size=8, radius=1.5,
        text_lit=(36, 22, 10), text_dark=(178, 176, 172), spacing=0.0, body=None):
    """An illuminated key: a lens with its legend, dark glass when off and
    back-lit with a halo on the plate when on."""
    x, y, w, h = box
    hue = rgb(hue)
    shadow = rounded_mask((x, y + 1, w, h), radius)
    canvas.shade(shadow.blurred(0.8), 0.5)
    frame = rounded_mask(box, radius)
    canvas.lay(frame, (14, 14, 16) if body is None else body)
    lens_box = (x + 1, y + 1, w - 2, h - 2)
    lens = rounded_mask(lens_box, max(0.5, radius - 0.5))
    lx, ly, lw, lh = lens_box
    if lit:
        paint = vertical_gradient(lw, lh, hue * 0.6 + 100, hue * 0.88)
        canvas.glow(frame.blurred(1.8), hue, 0.45)
    else:
        paint = vertical_gradient(lw, lh, hue * 0.09 + 40, hue * 0.03 + 16)
    canvas.lay(lens, paint)
    canvas.lay(Mask(np.ones((1, max(1, lw - 2))), lx + 1, ly), (255, 255, 255), 0.45 if lit else 0.2)
    if label:
        labels.text(canvas, (x + w / 2, y + h / 2), label, face, size,
                    text_lit if lit else text_dark, "mm", spacing)


# ---------------------------------------------------------------- windows

def window(canvas, box, fill, bezel=2, glass=False):
    """A display window: a bezel cut around `box`, whose inside is filled
    flat with `fill` (exactly, so a control's brush of that colour merges)."""
    x, y, w, h = box
    recess(canvas, (x - bezel, y - bezel, w + 2 * bezel, h + 2 * bezel), bezel, fill=fill, depth=0.5, rim=1.35)
    canvas.fill(box, fill)
    if glass:
        # a faint reflection across the upper part of the glass
        g = np.linspace(0.10, 0.0, max(1, h // 2))[:, None] * np.ones((1, w))
        canvas.glow(Mask(g, x, y), (255, 255, 255), 0.35)


# ---------------------------------------------------------------- meters

def meter_face(canvas, box, paper=(236, 226, 196), vignette=0.78, light=(1.05, 0.9)):
    """The card of an analogue meter, lit from above by its lamp."""
    x, y, w, h = box
    card = vertical_gradient(w, h, [min(255, c * light[0]) for c in paper], [c * light[1] for c in paper])
    ys, xs = np.mgrid[0:h, 0:w].astype(np.float32)
    d = np.hypot((xs - w / 2) / (w / 2), (ys - h * 0.35) / (h * 0.9))
    card *= (1 - (1 - vignette) * np.clip(d, 0, 1.2) ** 2)[..., None]
    canvas.lay(Mask(np.ones((h, w)), x, y), card)


def arc_scale(canvas, pivot, radius, marks, ink, label_face="condensed-bold", label_size=7,
              label_radius=None, tick=(3.0, 5.0), width=1.0, clip=None, arc=True, arc_width=1.0):
    """A printed meter scale around a pivot: an arc through the marks, a tick
    at each (major ones longer) and the labels outside.

    marks: (angle in degrees counter-clockwise from +x, label or None, major)."""
    px, py = pivot
    angles = [m[0] for m in marks]
    lo, hi = min(angles), max(angles)
    s = Shape.around((px - radius - 12, py - radius - 12, px + radius + 12, py + radius + 12))
    if arc:
        s.arc(px, py, radius, lo, hi, arc_width)
    for a, _, major in marks:
        t = math.radians(a)
        ln = tick[1] if major else tick[0]
        s.line([(px + math.cos(t) * radius, py - math.sin(t) * radius),
                (px + math.cos(t) * (radius + ln), py - math.sin(t) * (radius + ln))], width)
    m = s.mask()
    if clip is not None:
        m = m.times(Mask(np.ones((clip[3], clip[2])), clip[0], clip[1]))
    canvas.lay(m, ink)
    lr = label_radius if label_radius is not None else radius + tick[1] + 5
    for a, label, _ in marks:
        if label:
            t = math.radians(a)
            labels.text(canvas, (px + math.cos(t) * lr, py - math.sin(t) * lr), label, label_face, label_size, ink, "mm")


def arc_band(canvas, pivot, radius, start, end, width, colour, opacity=1.0):
    """A coloured band along a scale (the red zone of a level meter)."""
    px, py = pivot
    s = Shape.around((px - radius - width - 2, py - radius - width - 2, px + radius + width + 2, py + radius + width + 2))
    s.arc(px, py, radius, start, end, width)
    canvas.lay(s.mask(), colour, opacity)
