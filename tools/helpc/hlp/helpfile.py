"""The help file: its internal files and the file system that holds them."""

from . import btree, fonts, topic
from .binary import cstring, s32, u8, u16
from .context import context_hash

MAGIC = 0x00035F3F
HEADER_SIZE = 16
FILE_HEADER_SIZE = 9
FILE_FLAGS = 4

SYSTEM_MAGIC = 0x036C
MINOR_WINHELP4 = 33
RECORD_TITLE, RECORD_COPYRIGHT, RECORD_CONTENTS = 1, 2, 3

TREE_FLAGS = 0x0002
DIRECTORY_FLAGS = 0x0402
TREE_PAGE = 0x800
DIRECTORY_PAGE = 0x400


def _system_record(kind, data):
    return u16(kind) + u16(len(data)) + data


def system_file(title, copyright, contents_offset):
    # Date 0 and flags 0: no build date (the file stays the same from one
    # build to the next) and no compression.
    out = u16(SYSTEM_MAGIC) + u16(MINOR_WINHELP4) + u16(1) + s32(0) + u16(0)
    out += _system_record(RECORD_TITLE, cstring(title))
    if copyright:
        out += _system_record(RECORD_COPYRIGHT, cstring(copyright))
    out += _system_record(RECORD_CONTENTS, s32(contents_offset))
    return out


def context_file(topics, offsets):
    entries = sorted((context_hash(t.context), off) for t, off in zip(topics, offsets))
    return btree.build([btree.TreeEntry(s32(h) + s32(off), s32(h)) for h, off in entries],
                       "L4", TREE_PAGE, TREE_FLAGS)


def map_file(topics, offsets):
    pairs = sorted((n, off) for t, off in zip(topics, offsets) for n in t.numbers)
    return u16(len(pairs)) + b"".join(s32(n) + s32(off) for n, off in pairs)


def title_file(topics, offsets):
    entries = sorted(zip(offsets, (t.title for t in topics)))
    return btree.build([btree.TreeEntry(s32(off) + cstring(title), s32(off))
                        for off, title in entries], "Lz", TREE_PAGE, TREE_FLAGS)


def _with_header(content):
    return s32(len(content) + FILE_HEADER_SIZE) + s32(len(content)) + u8(FILE_FLAGS) + content


def file_system(files):
    """Lays out {name: content}: header, the files by name, the directory."""
    names = sorted(files, key=lambda n: n.encode("ascii"))
    body = bytearray()
    offsets = {}
    for name in names:
        offsets[name] = HEADER_SIZE + len(body)
        body += _with_header(files[name])
    directory = btree.build(
        [btree.TreeEntry(cstring(n) + s32(offsets[n]), cstring(n)) for n in names],
        "z4", DIRECTORY_PAGE, DIRECTORY_FLAGS)
    directory_at = HEADER_SIZE + len(body)
    body += _with_header(directory)
    total = HEADER_SIZE + len(body)
    return s32(MAGIC) + s32(directory_at) + s32(-1) + s32(total) + bytes(body)


def build(doc, contents):
    topic_bytes, offsets = topic.build(doc)
    by_topic = dict(zip((id(t) for t in doc.topics), offsets))
    files = {
        "|SYSTEM": system_file(doc.title, doc.copyright, by_topic[id(contents)]),
        "|FONT": fonts.font_file(),
        "|TOPIC": topic_bytes,
        "|CONTEXT": context_file(doc.topics, offsets),
        "|CTXOMAP": map_file(doc.topics, offsets),
        "|TTLBTREE": title_file(doc.topics, offsets),
    }
    return file_system(files), offsets
