"""An independent reader of uncompressed WinHelp 4.0 files, for the tests.

It shares no code with the compiler: it walks the file from its header,
through the directory, every B+ tree page and every topic record, and
raises FormatError at the first offset, count or link that is not what
the format asks for.
"""

import struct
from dataclasses import dataclass, field

BLOCK = 4096
BLOCK_DATA = BLOCK - 12


class FormatError(AssertionError):
    pass


def need(condition, message):
    if not condition:
        raise FormatError(message)


def le(fmt, data, at):
    size = struct.calcsize("<" + fmt)
    need(0 <= at and at + size <= len(data), f"read of {size} bytes at {at} runs past the end")
    return struct.unpack_from("<" + fmt, data, at)[0]


def cstr(data, at):
    end = data.find(b"\0", at)
    need(end >= 0, f"string at {at} has no NUL")
    return data[at:end], end + 1


def context_hash(text):
    """Written from the format notes: letters 17..42, digits 1..10, '.' 12, '_' 13."""
    h = 0
    for ch in text.lower():
        if "a" <= ch <= "z":
            code = ord(ch) - 96 + 16
        elif ch == "0":
            code = 10
        elif "1" <= ch <= "9":
            code = ord(ch) - 48
        elif ch == ".":
            code = 12
        elif ch == "_":
            code = 13
        else:
            raise ValueError(ch)
        h = (h * 43 + code) % (1 << 32)
    return h - (1 << 32) if h >= 1 << 31 else h


# B+ trees -------------------------------------------------------------------

@dataclass
class Tree:
    page_size: int
    levels: int
    pages: int
    entries: list  # (key, value) in order


_KINDS = {
    # structure: (read leaf entry, read index key, compare keys with <)
    "z4": (lambda d, a: _leaf(d, a, "str", "i"), lambda d, a: cstr(d, a)),
    "L4": (lambda d, a: _leaf(d, a, "i", "i"), lambda d, a: (le("i", d, a), a + 4)),
    "Lz": (lambda d, a: _leaf(d, a, "i", "str"), lambda d, a: (le("i", d, a), a + 4)),
}


def _field(data, at, kind):
    if kind == "str":
        return cstr(data, at)
    return le(kind, data, at), at + 4


def _leaf(data, at, key_kind, value_kind):
    key, at = _field(data, at, key_kind)
    value, at = _field(data, at, value_kind)
    return (key, value), at


def read_tree(content, expect_structure, expect_flags, expect_page):
    need(le("H", content, 0) == 0x293B, "B+ tree magic")
    need(le("H", content, 2) == expect_flags, f"B+ tree flags {le('H', content, 2):#x}")
    page_size = le("H", content, 4)
    need(page_size == expect_page, f"page size {page_size}")
    structure = content[6:22].rstrip(b"\0").decode("ascii")
    need(structure == expect_structure, f"structure {structure!r}")
    need(content[6 + len(structure):22] == b"\0" * (16 - len(structure)), "structure padding")
    need(le("h", content, 22) == 0, "must-be-zero field")
    root = le("h", content, 26)
    need(le("h", content, 28) == -1, "must-be-minus-one field")
    total_pages = le("h", content, 30)
    levels = le("h", content, 32)
    total_entries = le("i", content, 34)
    need(len(content) == 38 + total_pages * page_size,
         f"tree of {total_pages} pages has {len(content)} bytes")
    need(0 <= root < total_pages and levels >= 1, "root page or levels out of range")
    read_leaf, read_key = _KINDS[structure]
    seen = set()
    leaves = []

    def page(number):
        need(0 <= number < total_pages, f"page {number} out of range")
        need(number not in seen, f"page {number} reached twice")
        seen.add(number)
        return content[38 + number * page_size:38 + (number + 1) * page_size]

    def walk(number, depth):
        """Returns the smallest key below the page."""
        p = page(number)
        unused, count = le("H", p, 0), le("h", p, 2)
        if depth == levels:
            at = 8
            entries = []
            for _ in range(count):
                entry, at = read_leaf(p, at)
                entries.append(entry)
            need(unused == page_size - at, f"leaf {number}: unused {unused}, not {page_size - at}")
            need(p[at:] == b"\0" * (page_size - at), f"leaf {number}: stray bytes after entries")
            leaves.append((number, le("h", p, 4), le("h", p, 6), entries))
            need(count > 0 or total_entries == 0, f"leaf {number} is empty")
            return entries[0][0] if entries else None
        at = 6
        children = [le("h", p, 4)]
        keys = []
        for _ in range(count):
            key, at = read_key(p, at)
            keys.append(key)
            children.append(le("h", p, at))
            at += 2
        need(unused == page_size - at, f"index {number}: unused {unused}, not {page_size - at}")
        need(count >= 1, f"index page {number} has no keys")
        smallest = walk(children[0], depth + 1)
        for key, child in zip(keys, children[1:]):
            first = walk(child, depth + 1)
            need(first == key, f"index {number}: key {key!r} but child starts at {first!r}")
        return smallest

    walk(root, 1)
    need(len(seen) == total_pages, f"{total_pages - len(seen)} pages not in the tree")
    for i, (number, prev, nxt, _) in enumerate(leaves):
        need(prev == (leaves[i - 1][0] if i > 0 else -1), f"leaf {number}: previous link")
        need(nxt == (leaves[i + 1][0] if i + 1 < len(leaves) else -1), f"leaf {number}: next link")
    entries = [e for leaf in leaves for e in leaf[3]]
    need(len(entries) == total_entries, f"{len(entries)} entries, header says {total_entries}")
    keys = [k for k, _ in entries]
    need(all(a < b for a, b in zip(keys, keys[1:])), "keys are not strictly ascending")
    return Tree(page_size, levels, total_pages, entries)


# Topics --------------------------------------------------------------------

@dataclass
class Paragraph:
    strings: list
    codes: list  # (code, argument)
    bits: int
    fields: dict

    @property
    def text(self):
        return "".join(s.decode("cp1252") for s in self.strings)


@dataclass
class Topic:
    pos: int
    offset: int
    number: int
    title: str
    paragraphs: list = field(default_factory=list)


class _Cursor:
    def __init__(self, data, at):
        self.data, self.at = data, at

    def byte(self):
        v = self.data[self.at]
        self.at += 1
        return v

    def word(self):
        v = le("H", self.data, self.at)
        self.at += 2
        return v

    def cushort(self):
        b = self.data[self.at]
        return self.word() // 2 if b & 1 else self.byte() // 2

    def csshort(self):
        b = self.data[self.at]
        return self.word() // 2 - 0x4000 if b & 1 else self.byte() // 2 - 0x40

    def cslong(self):
        b = self.data[self.at]
        if b & 1:
            v = le("I", self.data, self.at)
            self.at += 4
            return v // 2 - 0x40000000
        return self.word() // 2 - 0x4000


def _paragraph(part1, part2, font_count):
    c = _Cursor(part1, 0)
    size = c.cslong()
    need(size == len(part1) - c.at - (1 if part1[c.at] % 2 == 0 else 2),
         "text record: TopicSize is not the size of the rest of part 1")
    length = c.cushort()
    need(length == len(part2), f"text record: TopicLength {length}, part 2 has {len(part2)}")
    need(part1[c.at:c.at + 2] == b"\x00\x80", "text record: bytes 00 80")
    c.at += 2
    need(c.word() == 0, "paragraph id")
    bits = c.word()
    need(bits & ~0x0076 == 0, f"unexpected paragraph flags {bits:#x}")
    fields = {}
    for flag, name in ((0x02, "above"), (0x04, "below"), (0x10, "left"), (0x20, "right"),
                       (0x40, "first")):
        if bits & flag:
            fields[name] = c.csshort()
    codes = []
    in_jump = False
    while True:
        need(c.at < len(part1), "formatting codes run past part 1")
        code = c.byte()
        if code == 0xFF:
            break
        if code == 0x80:
            font = c.word()
            need(font < font_count, f"font {font} of {font_count}")
            codes.append((code, font))
        elif code == 0xE3:
            need(not in_jump, "jump inside a jump")
            in_jump = True
            codes.append((code, le("i", part1, c.at)))
            c.at += 4
        elif code == 0x89:
            need(in_jump, "end of hotspot outside a jump")
            in_jump = False
            codes.append((code, None))
        elif code == 0x82:
            codes.append((code, None))
        else:
            raise FormatError(f"unknown formatting code {code:#x}")
    need(not in_jump, "jump not ended")
    need(c.at == len(part1), "bytes after the end code")
    need(codes and codes[-1][0] == 0x82, "paragraph does not end with 0x82")
    need(part2.endswith(b"\0"), "part 2 does not end with NUL")
    strings = part2[:-1].split(b"\0")
    need(len(strings) == len(codes) + 1, f"{len(strings)} strings for {len(codes) + 1} codes")
    return Paragraph(strings, codes, bits, fields)


def read_topics(content, font_count):
    need(len(content) % BLOCK == 0 and content, "|TOPIC is not whole 4096-byte blocks")
    blocks = len(content) // BLOCK
    headers = [struct.unpack_from("<iii", content, k * BLOCK) for k in range(blocks)]
    data = b"".join(content[k * BLOCK + 12:(k + 1) * BLOCK] for k in range(blocks))

    def flat(pos):
        block, off = (pos - 12) >> 14, (pos - 12) & 0x3FFF
        need(pos >= 12 and block < blocks and off < BLOCK_DATA, f"bad position {pos:#x}")
        return block, off, block * BLOCK_DATA + off

    records = []
    pos, prev, end_of_last = 12, -1, 0
    while pos != -1:
        block, off, at = flat(pos)
        gap = data[end_of_last:at]
        need(at >= end_of_last and gap == b"\0" * len(gap), f"record at {pos:#x}: gap not zero")
        size, len2, link_prev, link_next, len1 = struct.unpack_from("<iiiii", data, at)
        need(len(gap) == 0 or (off == 0 and len(gap) < len1),
             f"record at {pos:#x} leaves a gap it did not need")
        kind = data[at + 20]
        need(link_prev == prev, f"record at {pos:#x}: previous link {link_prev:#x}")
        need(size == len1 + len2 and len1 >= 21, f"record at {pos:#x}: sizes")
        need(off + len1 <= BLOCK_DATA, f"record at {pos:#x}: header and part 1 straddle blocks")
        part1 = data[at + 21:at + len1]
        part2 = data[at + len1:at + size]
        need(len(part2) == len2, f"record at {pos:#x} runs past the file")
        crosses = flat(pos)[2] // BLOCK_DATA != (at + size - 1) // BLOCK_DATA if size else False
        records.append(dict(pos=pos, block=block, kind=kind, part1=part1, part2=part2,
                            size=size, crosses=crosses))
        end_of_last = at + size
        prev, pos = pos, link_next
    need(data[end_of_last:] == b"\0" * (len(data) - end_of_last), "bytes after the last record")
    need(records[-1]["kind"] == 2 and records[-1]["part2"] == b"", "no closing topic header")

    for k, (last_link, first_link, last_header) in enumerate(headers):
        here = [r["pos"] for r in records if r["block"] == k]
        before = [r for r in records if r["block"] < k]
        need(first_link == (here[0] if here else -1), f"block {k}: first link")
        need(last_link == (before[-1]["pos"] if before else -1), f"block {k}: last link")
        heads = [r["pos"] for r in before if r["kind"] == 2]
        need(last_header == (heads[-1] if heads else -1), f"block {k}: last topic header")

    topics = []
    counted = {}
    for r in records:
        seen = counted.get(r["block"], 0)
        if r["kind"] == 0x20:
            need(topics, "text before the first topic header")
            topics[-1].paragraphs.append(_paragraph(r["part1"], r["part2"], font_count))
            counted[r["block"]] = seen + len(r["part2"])
            r["topic"] = len(topics) - 1
        elif r["kind"] == 2:
            need(len(r["part1"]) == 28, "topic header part 1 is not 28 bytes")
            if r is not records[-1]:
                topics.append(Topic(r["pos"], r["block"] * 0x8000 + seen, 0,
                                    r["part2"].decode("cp1252")))
                r["topic"] = len(topics) - 1
        else:
            raise FormatError(f"record type {r['kind']:#x}")

    heads = [r for r in records if r["kind"] == 2]
    for n, r in enumerate(heads):
        size, back, forward, number, nonscroll, scroll, next_topic = struct.unpack(
            "<iiiiiii", r["part1"])
        need(number == n, f"topic number {number}, not {n}")
        if r is records[-1]:
            need(next_topic == -1, "closing header's next topic")
            continue
        own = [x for x in records if x.get("topic") == n]
        need(size == sum(x["size"] for x in own), f"topic {n}: topic size")
        need(nonscroll == -1, f"topic {n}: non-scrolling region")
        need(scroll == next(x["pos"] for x in own if x["kind"] == 0x20), f"topic {n}: scroll")
        need(next_topic == heads[n + 1]["pos"], f"topic {n}: next topic header")
        need(back == (topics[n - 1].offset if n else -1), f"topic {n}: browse back")
        need(forward == (topics[n + 1].offset if n + 1 < len(topics) else -1),
             f"topic {n}: browse forward")
        topics[n].number = number
    offsets = [t.offset for t in topics]
    need(all(a < b for a, b in zip(offsets, offsets[1:])), "topic offsets not ascending")
    return topics, sum(1 for r in records if r["crosses"]), blocks


# The file ------------------------------------------------------------------

@dataclass
class HelpFile:
    title: str
    copyright: str
    contents: int
    fonts: list
    topics: list
    context: dict  # hash -> topic offset
    map: list  # (number, topic offset), in file order
    titles: dict  # topic offset -> title
    trees: dict  # name -> Tree
    crossing_records: int
    blocks: int

    def topic_at(self, offset):
        return next(t for t in self.topics if t.offset == offset)

    def topic_for_context(self, context):
        return self.topic_at(self.context[context_hash(context)])

    def topic_for_number(self, number):
        return self.topic_at(dict(self.map)[number])


def read(data):
    need(le("I", data, 0) == 0x00035F3F, "file magic")
    directory_at = le("i", data, 4)
    need(le("i", data, 8) == -1, "free list")
    need(le("i", data, 12) == len(data), "file size field")

    regions = []

    def internal(at):
        reserved, used, flags = le("i", data, at), le("i", data, at + 4), data[at + 8]
        need(reserved == used + 9 and flags == 4, f"file header at {at}")
        need(at + reserved <= len(data), f"internal file at {at} runs past the end")
        regions.append((at, at + reserved))
        return data[at + 9:at + 9 + used]

    directory = read_tree(internal(directory_at), "z4", 0x0402, 0x400)
    names = {k.decode("ascii"): v for k, v in directory.entries}
    need(set(names) == {"|CONTEXT", "|CTXOMAP", "|FONT", "|SYSTEM", "|TOPIC", "|TTLBTREE"},
         f"internal files {sorted(names)}")
    files = {name: internal(at) for name, at in names.items()}
    regions.sort()
    need(regions[0][0] == 16 and regions[-1][1] == len(data), "files do not fill the file")
    need(all(a[1] == b[0] for a, b in zip(regions, regions[1:])), "files overlap or leave gaps")

    system = files["|SYSTEM"]
    need(struct.unpack_from("<HHHiH", system, 0) == (0x036C, 33, 1, 0, 0), "|SYSTEM header")
    records, at = {}, 12
    while at < len(system):
        kind, size = le("H", system, at), le("H", system, at + 2)
        need(kind not in records, f"|SYSTEM record {kind} twice")
        records[kind] = system[at + 4:at + 4 + size]
        at += 4 + size
    need(at == len(system), "|SYSTEM records overrun")
    for kind in (1, 2):
        if kind in records:
            need(records[kind].endswith(b"\0") and records[kind].count(b"\0") == 1,
                 f"|SYSTEM record {kind} is not one string")
    need(len(records.get(3, b"")) == 4, "contents record")

    font = files["|FONT"]
    faces, descriptors, faces_at, descriptors_at = struct.unpack_from("<HHHH", font, 0)
    need(faces_at == 8 and descriptors_at == 8 + 32 * faces, "|FONT offsets")
    need(len(font) == descriptors_at + 11 * descriptors, "|FONT size")
    fonts = []
    for i in range(descriptors):
        attr, half, family, face = struct.unpack_from("<BBBH", font, descriptors_at + 11 * i)
        need(face < faces and family in range(1, 6), f"font {i}")
        name = font[faces_at + 32 * face:faces_at + 32 * (face + 1)].rstrip(b"\0")
        fonts.append((name.decode("ascii"), bool(attr & 1), half))

    topics, crossing, blocks = read_topics(files["|TOPIC"], len(fonts))
    offsets = {t.offset for t in topics}

    context_tree = read_tree(files["|CONTEXT"], "L4", 0x0002, 0x800)
    context = dict(context_tree.entries)
    need(len(context) == len(topics) and set(context.values()) == offsets,
         "|CONTEXT does not name every topic once")

    ctxomap = files["|CTXOMAP"]
    count = le("H", ctxomap, 0)
    need(len(ctxomap) == 2 + 8 * count, "|CTXOMAP size")
    mapping = [struct.unpack_from("<ii", ctxomap, 2 + 8 * i) for i in range(count)]
    need(all(a[0] < b[0] for a, b in zip(mapping, mapping[1:])), "|CTXOMAP not ascending")
    need(all(off in offsets for _, off in mapping), "|CTXOMAP points between topics")

    title_tree = read_tree(files["|TTLBTREE"], "Lz", 0x0002, 0x800)
    titles = {k: v.decode("cp1252") for k, v in title_tree.entries}
    need(titles == {t.offset: t.title for t in topics}, "|TTLBTREE titles differ from topics")

    contents = le("i", records[3], 0)
    need(contents in offsets, "contents record is not a topic offset")
    for t in topics:
        for p in t.paragraphs:
            for code, arg in p.codes:
                if code == 0xE3:
                    need(arg in context, f"jump in '{t.title}' to unknown hash {arg}")

    text = lambda kind: records[kind][:-1].decode("cp1252") if kind in records else None
    trees = {"directory": directory, "|CONTEXT": context_tree, "|TTLBTREE": title_tree}
    return HelpFile(text(1), text(2), contents, fonts, topics, context, mapping, titles,
                    trees, crossing, blocks)
