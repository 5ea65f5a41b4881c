"""Context strings and their hash, the key of |CONTEXT and of jumps."""

import re

CONTEXT_PATTERN = re.compile(r"[A-Za-z0-9._]+")


def _code(ch):
    # Letters 17..42 in either case, '1'..'9' as 1..9, '0' as 10, '.' 12, '_' 13.
    if "a" <= ch <= "z":
        return ord(ch) - ord("a") + 17
    if "A" <= ch <= "Z":
        return ord(ch) - ord("A") + 17
    if "1" <= ch <= "9":
        return ord(ch) - ord("0")
    if ch == "0":
        return 10
    if ch == ".":
        return 12
    if ch == "_":
        return 13
    raise ValueError(f"character {ch!r} cannot be part of a context string")


def context_hash(context):
    """h = h * 43 + code, wrapping at 32 bits; returned as a signed value."""
    h = 0
    for ch in context:
        h = (h * 43 + _code(ch)) & 0xFFFFFFFF
    return h - 0x100000000 if h & 0x80000000 else h
