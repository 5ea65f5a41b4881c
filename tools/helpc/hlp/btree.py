"""B+ trees, as the directory, |CONTEXT and |TTLBTREE keep them.

Leaves are filled in key order and linked both ways; index levels are
added until one page is left, which is the root. Every page starts with
its count of unused bytes, then the entry count; a leaf then names its
neighbours, an index page the child for keys below its first key.
"""

from .binary import s16, u16, s32

HEADER_SIZE = 38
LEAF_HEADER = 8
INDEX_HEADER = 6


class TreeEntry:
    """One leaf entry and the key an index page holds for it."""

    def __init__(self, leaf, key):
        self.leaf = leaf
        self.key = key


def _fill(items, capacity, size_of):
    groups, group, used = [], [], 0
    for item in items:
        size = size_of(item, not group)
        if size > capacity:
            raise ValueError(f"a B+ tree entry of {size} bytes does not fit a page")
        if group and used + size > capacity:
            groups.append((group, used))
            group, used = [], 0
            size = size_of(item, True)
        group.append(item)
        used += size
    if group or not groups:
        groups.append((group, used))
    return groups


def build(entries, structure, page_size, flags):
    """Returns the tree's bytes: header, then every page, leaves first."""
    leaf_cap = page_size - LEAF_HEADER
    leaves = _fill(entries, leaf_cap, lambda e, first: len(e.leaf))
    pages = []
    level = []  # (page number, smallest key)
    for n, (group, used) in enumerate(leaves):
        prev = n - 1 if n > 0 else -1
        nxt = n + 1 if n + 1 < len(leaves) else -1
        body = b"".join(e.leaf for e in group)
        pages.append(u16(leaf_cap - used) + s16(len(group)) + s16(prev) + s16(nxt) + body)
        level.append((n, group[0].key if group else b""))

    levels = 1
    index_cap = page_size - INDEX_HEADER
    while len(level) > 1:
        # The first child of an index page goes without a key.
        groups = _fill(level, index_cap, lambda c, first: 0 if first else len(c[1]) + 2)
        upper = []
        for group, used in groups:
            body = b"".join(key + s16(page) for page, key in group[1:])
            number = len(pages)
            pages.append(u16(index_cap - used) + s16(len(group) - 1) + s16(group[0][0]) + body)
            upper.append((number, group[0][1]))
        level = upper
        levels += 1

    root = level[0][0]
    name = structure.encode("ascii")
    header = (u16(0x293B) + u16(flags) + u16(page_size) + name + b"\0" * (16 - len(name))
              + s16(0) + s16(len(pages) - levels) + s16(root) + s16(-1)
              + s16(len(pages)) + s16(levels) + s32(len(entries)))
    assert len(header) == HEADER_SIZE
    return header + b"".join(p + b"\0" * (page_size - len(p)) for p in pages)
