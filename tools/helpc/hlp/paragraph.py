"""One paragraph as a displayable text record (type 0x20): part 1 holds the
paragraph format and the formatting codes, part 2 one string per code."""

from . import fonts
from .binary import cslong, cushort, csshort, cstring, s32, u16
from .context import context_hash

CODE_FONT = 0x80
CODE_END_PARAGRAPH = 0x82
CODE_END_HOTSPOT = 0x89
CODE_TOPIC_JUMP = 0xE3
CODE_END = 0xFF

SPACING_ABOVE = 0x0002
SPACING_BELOW = 0x0004
LEFT_INDENT = 0x0010
FIRST_LINE_INDENT = 0x0040

BULLET = "\u2022 "

# style: (plain font, bold font, [(flag, value in half-points)])
STYLES = {
    "heading": (fonts.HEADING, fonts.HEADING, [(SPACING_BELOW, 12)]),
    "subheading": (fonts.SUBHEADING, fonts.SUBHEADING,
                   [(SPACING_ABOVE, 8), (SPACING_BELOW, 4)]),
    "body": (fonts.BODY, fonts.BOLD, [(SPACING_BELOW, 10)]),
    "bullet": (fonts.BODY, fonts.BOLD,
               [(SPACING_BELOW, 6), (LEFT_INDENT, 24), (FIRST_LINE_INDENT, -12)]),
}


class _Codes:
    """Formatting codes and the string shown before each of them."""

    def __init__(self):
        self.codes = bytearray()
        self.strings = []
        self.current = ""

    def text(self, text):
        self.current += text

    def code(self, code_bytes):
        self.strings.append(self.current)
        self.current = ""
        self.codes += code_bytes


def encode(paragraph):
    """Returns (part 1 after the record header, part 2)."""
    plain, bold, layout = STYLES[paragraph.style]
    out = _Codes()
    font = plain
    out.code(bytes([CODE_FONT]) + u16(font))
    if paragraph.style == "bullet":
        out.text(BULLET)
    for span in paragraph.spans:
        wanted = bold if span.bold else plain
        if wanted != font:
            font = wanted
            out.code(bytes([CODE_FONT]) + u16(font))
        if span.jump is None:
            out.text(span.text)
        else:
            out.code(bytes([CODE_TOPIC_JUMP]) + s32(context_hash(span.jump)))
            out.text(span.text)
            out.code(bytes([CODE_END_HOTSPOT]))
    out.code(bytes([CODE_END_PARAGRAPH]))
    out.code(bytes([CODE_END]))

    bits = 0
    fields = b""
    for flag, value in sorted(layout):
        bits |= flag
        fields += csshort(value)
    # Two bytes of unknown purpose (always 00 80), the paragraph id, the flags.
    rest = b"\x00\x80" + u16(0) + u16(bits) + fields + bytes(out.codes)
    part2 = b"".join(cstring(s) for s in out.strings)
    return cslong(len(rest)) + cushort(len(part2)) + rest, part2
