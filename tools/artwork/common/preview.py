"""Pictures for people: a contact sheet of a plug-in's bitmaps and mock-ups
that put the bitmaps together as the panel code will."""

import math

from PIL import Image, ImageDraw

from . import fonts

SHEET_BG = (92, 94, 98)
CAPTION = (236, 236, 236)


def _scale_for(w, h):
    if w >= 300 or h >= 200:
        return 1
    if w >= 120 or h >= 60:
        return 2
    return 4


def contact_sheet(art, columns_width=980):
    """Every bitmap enlarged to be seen, with its key, size, depth and frames;
    frames of a strip are marked by ticks under it."""
    tiles = []
    f = fonts.font("condensed", 12)
    for b in art.bitmaps:
        img = b.stored()
        s = _scale_for(*img.size)
        big = img.resize((img.width * s, img.height * s), Image.NEAREST)
        cap1 = f"{b.key}  {img.width}\u00d7{img.height}  {b.bits if not b.coverage else 8}-bit" + (f"  {b.frames} frames" if b.frames > 1 else "")
        cap2 = b.role
        w = max(big.width, int(f.getlength(cap1)), int(f.getlength(cap2))) + 16
        h = big.height + 46
        tile = Image.new("RGB", (w, h), SHEET_BG)
        tile.paste(big, (8, 8))
        d = ImageDraw.Draw(tile)
        if b.frames > 1:
            fw = big.width // b.frames
            for i in range(b.frames + 1):
                d.line([(8 + i * fw, 8 + big.height + 1), (8 + i * fw, 8 + big.height + 4)], fill=(255, 220, 120))
        d.text((8, big.height + 14), cap1, font=f, fill=CAPTION)
        d.text((8, big.height + 28), cap2, font=f, fill=(200, 200, 200))
        tiles.append(tile)
    rows, row, x = [], [], 0
    for t in tiles:
        if row and x + t.width > columns_width:
            rows.append(row)
            row, x = [], 0
        row.append(t)
        x += t.width
    if row:
        rows.append(row)
    width = max(sum(t.width for t in r) for r in rows)
    height = sum(max(t.height for t in r) for r in rows) + 30
    sheet = Image.new("RGB", (width, height), SHEET_BG)
    d = ImageDraw.Draw(sheet)
    d.text((8, 6), f"{art.plugin}: {len(art.bitmaps)} bitmaps", font=fonts.font("condensed-bold", 14), fill=CAPTION)
    y = 30
    for r in rows:
        x = 0
        for t in r:
            sheet.paste(t, (x, y))
            x += t.width
        y += max(t.height for t in r)
    return sheet


class Mock:
    """A panel put together from its stored bitmaps."""

    def __init__(self, background):
        self.img = background.copy()
        self.d = ImageDraw.Draw(self.img)

    def blit(self, img, x, y, clip=None, src=None):
        """Copies img (or its src box) to x, y, cut to the clip rectangle."""
        if src is not None:
            img = img.crop(src)
        if clip is not None:
            cx, cy, cw, ch = clip
            x0, y0 = max(x, cx), max(y, cy)
            x1, y1 = min(x + img.width, cx + cw), min(y + img.height, cy + ch)
            if x0 >= x1 or y0 >= y1:
                return
            img = img.crop((x0 - x, y0 - y, x1 - x, y1 - y))
            x, y = x0, y0
        self.img.paste(img, (x, y))

    def line(self, p0, p1, colour, clip=None):
        if clip is None:
            self.d.line([p0, p1], fill=colour)
            return
        layer = self.img.copy()
        ImageDraw.Draw(layer).line([p0, p1], fill=colour)
        cx, cy, cw, ch = clip
        self.img.paste(layer.crop((cx, cy, cx + cw, cy + ch)), (cx, cy))

    def static_text(self, box, text, ink, paper=None, face="arial", size=11):
        """A centred static control: its brush, then its text."""
        x, y, w, h = box
        if paper is not None:
            self.d.rectangle([x, y, x + w - 1, y + h - 1], fill=paper)
        f = fonts.font(face, size)
        self.d.text((x + w / 2, y + 1), text, font=f, fill=ink, anchor="ma")

    def ellipse(self, box, colour):
        l, t, r, b = box
        self.d.ellipse([l, t, r - 1, b - 1], fill=colour, outline=colour)

    def save(self, path, zoom=1):
        img = self.img if zoom == 1 else self.img.resize((self.img.width * zoom, self.img.height * zoom), Image.NEAREST)
        img.save(path)


def needle(mock, pivot, length, degrees, colour, clip=None):
    a = degrees * 0.017453287
    end = (pivot[0] + math.trunc(length * math.cos(a)), pivot[1] - math.trunc(length * math.sin(a)))
    mock.line(pivot, end, colour, clip)
