"""The |TOPIC file: 4096-byte blocks of link records, uncompressed.

Each block starts with a 12-byte header: the last record begun in an
earlier block, the first record begun in this one, and the last topic
header begun in an earlier block (-1 where there is none). A record's
position is block * 0x4000 + its offset in the block, the header counted.
A record's 21-byte header and part 1 never straddle blocks (the rest of
the block is left zero); part 2 may run on after the next block header.

A topic offset, the address that |CONTEXT, |CTXOMAP, |TTLBTREE and the
contents record use, is block * 0x8000 plus the text lengths of the text
records begun earlier in that block.
"""

from . import paragraph
from .binary import s32, u8
from .errors import SourceError

BLOCK_SIZE = 4096
BLOCK_HEADER = 12
BLOCK_DATA = BLOCK_SIZE - BLOCK_HEADER
LINK_HEADER = 21
TOPIC_HEADER_SIZE = 28

TYPE_TOPIC_HEADER = 0x02
TYPE_TEXT = 0x20

# Limits that keep every record's start and the next record's header in
# reach of one block, so every block (bar the last) has a record begun in it.
MAX_TEXT_BYTES = 2048
MAX_FORMAT_BYTES = 1024
MAX_TITLE_BYTES = 255


class _Record:
    def __init__(self, kind, part1, part2, topic):
        self.kind = kind
        self.part1 = part1
        self.part2 = part2
        self.topic = topic  # index, or None for the closing record
        self.block = 0
        self.offset = 0  # in the block's data
        self.pos = 0

    @property
    def size(self):
        return LINK_HEADER + len(self.part1) + len(self.part2)


def _records(doc):
    records = []
    for index, topic in enumerate(doc.topics):
        title = topic.title.encode("cp1252")
        if len(title) > MAX_TITLE_BYTES:
            raise SourceError(doc.path, topic.line,
                              f"the title is {len(title)} bytes long; at most "
                              f"{MAX_TITLE_BYTES}")
        records.append(_Record(TYPE_TOPIC_HEADER, bytes(TOPIC_HEADER_SIZE), title, index))
        for para in topic.paragraphs:
            part1, part2 = paragraph.encode(para)
            if len(part2) > MAX_TEXT_BYTES:
                raise SourceError(doc.path, para.line,
                                  f"the paragraph holds {len(part2)} bytes of text; at "
                                  f"most {MAX_TEXT_BYTES}: split it")
            if len(part1) > MAX_FORMAT_BYTES:
                raise SourceError(doc.path, para.line,
                                  "the paragraph has too much formatting: split it")
            records.append(_Record(TYPE_TEXT, part1, part2, index))
    # An empty topic header closes the file.
    records.append(_Record(TYPE_TOPIC_HEADER, bytes(TOPIC_HEADER_SIZE), b"", None))
    return records


def _place(records):
    block, used = 0, 0
    for r in records:
        head = LINK_HEADER + len(r.part1)
        if used + head > BLOCK_DATA:
            block, used = block + 1, 0
        r.block, r.offset = block, used
        r.pos = block * 0x4000 + BLOCK_HEADER + used
        used += head
        rest = len(r.part2)
        while rest > BLOCK_DATA - used:
            rest -= BLOCK_DATA - used
            block, used = block + 1, 0
        used += rest
    return block + 1


def _topic_offsets(records, topic_count):
    offsets = [0] * topic_count
    text_in_block = {}
    for r in records:
        counted = text_in_block.get(r.block, 0)
        if r.kind == TYPE_TEXT:
            text_in_block[r.block] = counted + len(r.part2)
        elif r.topic is not None:
            offsets[r.topic] = r.block * 0x8000 + counted
    return offsets


def _fill_topic_headers(records, offsets):
    headers = [r for r in records if r.kind == TYPE_TOPIC_HEADER]
    for n, r in enumerate(headers):
        if r.topic is None:
            r.part1 = (s32(0) + s32(-1) + s32(-1) + s32(n) + s32(-1) + s32(-1) + s32(-1))
            continue
        own = [x for x in records if x.topic == r.topic]
        first_text = next(x for x in own if x.kind == TYPE_TEXT)
        back = offsets[r.topic - 1] if r.topic > 0 else -1
        forward = offsets[r.topic + 1] if r.topic + 1 < len(offsets) else -1
        r.part1 = (s32(sum(x.size for x in own)) + s32(back) + s32(forward) + s32(r.topic)
                   + s32(-1) + s32(first_text.pos) + s32(headers[n + 1].pos))


def _write(records, block_count):
    data = [bytearray(BLOCK_DATA) for _ in range(block_count)]
    for i, r in enumerate(records):
        prev = records[i - 1].pos if i > 0 else -1
        nxt = records[i + 1].pos if i + 1 < len(records) else -1
        head = (s32(r.size) + s32(len(r.part2)) + s32(prev) + s32(nxt)
                + s32(LINK_HEADER + len(r.part1)) + u8(r.kind) + r.part1)
        block, at = r.block, r.offset
        data[block][at:at + len(head)] = head
        at += len(head)
        rest = r.part2
        while rest:
            room = BLOCK_DATA - at
            if room == 0:
                block, at = block + 1, 0
                continue
            piece = rest[:room]
            data[block][at:at + len(piece)] = piece
            at += len(piece)
            rest = rest[len(piece):]

    out = bytearray()
    for k in range(block_count):
        begun_here = [r for r in records if r.block == k]
        earlier = [r for r in records if r.block < k]
        earlier_headers = [r for r in earlier if r.kind == TYPE_TOPIC_HEADER]
        out += s32(earlier[-1].pos if earlier else -1)
        out += s32(begun_here[0].pos if begun_here else -1)
        out += s32(earlier_headers[-1].pos if earlier_headers else -1)
        out += data[k]
    return bytes(out)


def build(doc):
    """Returns (|TOPIC bytes, topic offset of each topic in document order)."""
    records = _records(doc)
    block_count = _place(records)
    offsets = _topic_offsets(records, len(doc.topics))
    _fill_topic_headers(records, offsets)
    return _write(records, block_count), offsets
