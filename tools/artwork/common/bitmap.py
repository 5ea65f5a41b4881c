"""One bitmap resource: what the module calls it, how it is stored, and its
pixels; and a plug-in's whole set with the resource-script fragment that
names every file."""

import os

from PIL import Image

from . import bmp, palette
from .canvas import Canvas


class Bitmap:
    """key: the resource's number (int) or name (str). image: an RGB picture,
    or for coverage pictures (font strips, masks) an L picture whose grey
    level is the coverage. frames: how many equal frames lie side by side."""

    def __init__(self, key, image, bits, role, frames=1, reserved=(), coverage=False, regions=()):
        if isinstance(image, Canvas):
            image = image.image()
        if image.width % frames:
            raise ValueError(f"{key}: width {image.width} is not {frames} frames")
        self.key = key
        self.image = image
        self.bits = bits
        self.role = role
        self.frames = frames
        self.reserved = tuple(reserved)
        self.coverage = coverage
        self.regions = tuple(regions)

    @property
    def size(self):
        return self.image.size

    def stem(self, plugin):
        return f"{plugin}_{self.key}"

    def encode(self):
        if getattr(self, "_encoded", None) is None:
            self._encoded = self._encode()
        return self._encoded

    def stored(self):
        """The picture as the resource holds it (after any colour reduction)."""
        dib = bmp.Dib(self.encode())
        img = Image.new("RGB", (dib.width, dib.height))
        img.putdata([dib.pixel(x, y) for y in range(dib.height) for x in range(dib.width)])
        return img

    def _encode(self):
        w, h = self.image.size
        if self.coverage:
            grey = self.image.convert("L")
            rows = [list(grey.crop((0, y, w, y + 1)).getdata()) for y in range(h)]
            return bmp.encode(w, h, 8, rows, palette.grey_ramp())
        if self.bits == 24:
            rgb = self.image.convert("RGB").tobytes()
            rows = [rgb[y * w * 3:(y + 1) * w * 3] for y in range(h)]
            return bmp.encode(w, h, 24, rows)
        colours, rows = palette.reduce(self.image, self.bits, self.reserved, self.regions)
        return bmp.encode(w, h, self.bits, rows, colours)


class Artwork:
    """A plug-in's bitmaps in resource order."""

    def __init__(self, plugin, bitmaps, keys):
        self.plugin = plugin
        self.bitmaps = sorted(bitmaps, key=lambda b: keys.index(b.key))
        if [b.key for b in self.bitmaps] != list(keys):
            raise ValueError(f"{plugin}: the bitmaps drawn differ from the resources listed")

    def __getitem__(self, key):
        for b in self.bitmaps:
            if b.key == key:
                return b
        raise KeyError(key)

    def file_names(self):
        return [b.stem(self.plugin) + ".bmp" for b in self.bitmaps]

    def rc_name(self):
        return f"{self.plugin}_art.rc"

    def rc_fragment(self):
        # File names stay bare (the resource compiler finds them through its
        # include path): a quoted file name followed by a quoted resource name
        # would be read as one concatenated string.
        lines = [f"/* Bitmaps of {self.plugin}; compile with this folder on the include path. */"]
        for b in self.bitmaps:
            key = str(b.key) if isinstance(b.key, int) else f'"{b.key}"'
            lines.append(f"{key} BITMAP {b.stem(self.plugin)}.bmp")
        return "\n".join(lines) + "\n"

    def write(self, outdir):
        os.makedirs(outdir, exist_ok=True)
        for b, name in zip(self.bitmaps, self.file_names()):
            _write_atomically(os.path.join(outdir, name), b.encode())
        _write_atomically(os.path.join(outdir, self.rc_name()), self.rc_fragment().encode())


def _write_atomically(path, data):
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


def file_list(plugin, keys):
    """The files a plug-in's artwork writes, known without drawing it."""
    return [f"{plugin}_{k}.bmp" for k in keys] + [f"{plugin}_art.rc"]
