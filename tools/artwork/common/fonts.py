"""The TrueType faces the artwork is lettered with (Debian's
fonts-dejavu-core and fonts-liberation2)."""

import functools
import os

from PIL import ImageFont

_DIRS = ("/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/truetype/liberation2")

FACES = {
    "sans": "DejaVuSans.ttf",
    "sans-bold": "DejaVuSans-Bold.ttf",
    "condensed": "DejaVuSansCondensed.ttf",
    "condensed-bold": "DejaVuSansCondensed-Bold.ttf",
    "condensed-bold-oblique": "DejaVuSansCondensed-BoldOblique.ttf",
    "serif-bold": "DejaVuSerif-Bold.ttf",
    "serif-bold-italic": "DejaVuSerif-BoldItalic.ttf",
    "mono-bold": "DejaVuSansMono-Bold.ttf",
    "arial": "LiberationSans-Regular.ttf",
    "arial-bold": "LiberationSans-Bold.ttf",
    "arial-bold-italic": "LiberationSans-BoldItalic.ttf",
    "times-bold-italic": "LiberationSerif-BoldItalic.ttf",
}


@functools.lru_cache(maxsize=None)
def font(face, size):
    """A face at a pixel size."""
    name = FACES[face]
    for d in _DIRS:
        path = os.path.join(d, name)
        if os.path.exists(path):
            return ImageFont.truetype(path, size)
    raise FileNotFoundError(f"{name}: install fonts-dejavu-core and fonts-liberation2")
