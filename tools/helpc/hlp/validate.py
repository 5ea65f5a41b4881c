"""Checks that a parsed Document makes a whole help file."""

from .context import context_hash
from .errors import SourceError

MAX_MAP_ENTRIES = 0xFFFF  # |CTXOMAP counts them in 16 bits


def validate(doc):
    """Raises SourceError for the first fault; returns the contents topic."""
    path = doc.path
    if not doc.topics:
        raise SourceError(path, 1, "no topics: a help file needs at least one "
                                   "'# Title {#context}' heading")
    if doc.title is None:
        raise SourceError(path, 1, "the help file has no '% title'")

    by_context = {}
    by_hash = {}
    by_number = {}
    for topic in doc.topics:
        key = topic.context.lower()
        if key in by_context:
            other = by_context[key]
            raise SourceError(path, topic.line,
                              f"context string '{topic.context}' is already used by the "
                              f"topic at line {other.line} (case does not count)")
        h = context_hash(topic.context)
        if h in by_hash:
            other = by_hash[h]
            raise SourceError(path, topic.line,
                              f"context string '{topic.context}' has the same hash as "
                              f"'{other.context}' (line {other.line}); rename one")
        by_context[key] = topic
        by_hash[h] = topic
        for number in topic.numbers:
            if number in by_number:
                other = by_number[number]
                raise SourceError(path, topic.line,
                                  f"map number {number} is already given to "
                                  f"'{other.context}' at line {other.line}")
            by_number[number] = topic
            if len(by_number) > MAX_MAP_ENTRIES:
                raise SourceError(path, topic.line,
                                  f"more than {MAX_MAP_ENTRIES} map numbers in one file")
        # The first paragraph is the title itself.
        if len(topic.paragraphs) < 2:
            raise SourceError(path, topic.line,
                              f"topic '{topic.context}' is empty: it needs some text "
                              "after its heading")

    for topic in doc.topics:
        for paragraph in topic.paragraphs:
            for span in paragraph.spans:
                if span.jump is not None and span.jump.lower() not in by_context:
                    raise SourceError(path, span.line,
                                      f"jump to unknown topic '{span.jump}'")

    if doc.contents is None:
        return doc.topics[0]
    contents = by_context.get(doc.contents.lower())
    if contents is None:
        raise SourceError(path, doc.directive_lines["contents"],
                          f"the contents topic '{doc.contents}' does not exist")
    return contents
