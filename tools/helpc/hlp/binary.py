"""Little-endian fields and the compressed integers of topic records."""

import struct


def u8(v):
    return struct.pack("<B", v)


def u16(v):
    return struct.pack("<H", v)


def s16(v):
    return struct.pack("<h", v)


def u32(v):
    return struct.pack("<I", v)


def s32(v):
    return struct.pack("<i", v)


def cushort(v):
    """Compressed unsigned short: one byte (even) below 128, else two (odd)."""
    if not 0 <= v < 0x8000:
        raise ValueError(f"{v} does not fit a compressed unsigned short")
    return u8(v * 2) if v < 0x80 else u16(v * 2 + 1)


def csshort(v):
    """Compressed signed short: one byte from -64 to 63, else two."""
    if -0x40 <= v < 0x40:
        return u8((v + 0x40) * 2)
    if -0x4000 <= v < 0x4000:
        return u16((v + 0x4000) * 2 + 1)
    raise ValueError(f"{v} does not fit a compressed signed short")


def cslong(v):
    """Compressed signed long: two bytes from -16384 to 16383, else four."""
    if -0x4000 <= v < 0x4000:
        return u16((v + 0x4000) * 2)
    if -0x40000000 <= v < 0x40000000:
        return u32((v + 0x40000000) * 2 + 1)
    raise ValueError(f"{v} does not fit a compressed signed long")


def cstring(text):
    """A NUL-terminated string in the help file's code page."""
    return text.encode("cp1252") + b"\0"
