"""Reduction of a drawn picture to the colour depth its resource has.

Colours the panel code relies on (a read-out's brush colour, a display's
black) are reserved: they enter the palette exactly, and every pixel drawn in
exactly such a colour keeps it. The rest of the picture is reduced by median
cut and mapped with error diffusion, which keeps brushed and anodised
textures free of banding.
"""

from PIL import Image


def _palette_image(colours):
    flat = []
    for c in colours:
        flat.extend(c)
    flat.extend(flat[-3:] * (256 - len(colours)))
    img = Image.new("P", (1, 1))
    img.putpalette(flat)
    return img


def _median_cut(img, count):
    if count < 1:
        return []
    q = img.quantize(colors=count, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE)
    found = q.getpalette()[: 3 * count]
    return [tuple(found[i: i + 3]) for i in range(0, len(found), 3)]


def reduce(rgb, bits, reserved=(), regions=()):
    """Returns (palette, rows of indices) for a 4- or 8-bit picture.

    regions: (box, count) pairs, parts of the picture (a meter's card, a
    lens) that get count colours of their own before the rest is shared out,
    so a small, finely shaded area is not starved by a large texture."""
    rgb = rgb.convert("RGB")
    reserved = list(dict.fromkeys(tuple(c) for c in reserved))
    slots = (1 << bits) - len(reserved)
    if slots < 2:
        raise ValueError("too many reserved colours for the depth")
    unique = rgb.getcolors(maxcolors=1 << 16)
    if unique is not None and len({c for _, c in unique} | set(reserved)) <= (1 << bits):
        # Few enough colours: keep every one exactly, in a stable order.
        colours = reserved + sorted({c for _, c in unique} - set(reserved))
        lookup = {c: i for i, c in enumerate(colours)}
        px = rgb.load()
        rows = [[lookup[px[x, y]] for x in range(rgb.width)] for y in range(rgb.height)]
        return colours, rows
    learned = []
    for box, count in regions:
        x, y, w, h = box
        learned += _median_cut(rgb.crop((x, y, x + w, y + h)), count)
    learned += _median_cut(rgb, slots - len(learned))
    learned = [c for c in dict.fromkeys(learned) if c not in reserved][:slots]
    colours = reserved + learned
    mapped = rgb.quantize(palette=_palette_image(colours), dither=Image.Dither.FLOYDSTEINBERG)
    src = rgb.load()
    idx = mapped.load()
    exact = {c: i for i, c in enumerate(reserved)}
    last = len(colours) - 1
    rows = []
    for y in range(rgb.height):
        row = []
        for x in range(rgb.width):
            c = src[x, y]
            # Padding entries of the lookup palette repeat the last colour.
            row.append(exact[c] if c in exact else min(idx[x, y], last))
        rows.append(row)
    used = sorted({i for row in rows for i in row})
    if len(used) < len(colours):
        # Drop colours the error diffusion never chose, keeping the reserved ones first.
        keep = list(range(len(reserved))) + [i for i in used if i >= len(reserved)]
        remap = {old: new for new, old in enumerate(keep)}
        colours = [colours[i] for i in keep]
        rows = [[remap[i] for i in row] for row in rows]
    return colours, rows


def grey_ramp():
    """The palette of coverage pictures: entry i is grey i, so its blue byte is i."""
    return [(i, i, i) for i in range(256)]
