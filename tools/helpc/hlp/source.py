"""The help source: a small Markdown-like text, read into a Document.

    % title Echorin Help                  directives, before the first topic
    % copyright Velmora                   (optional)
    % contents main                       contents topic (default: the first)

    # Echorin stereo delay {#main 10}     a topic: title, context string and
                                          any number of map numbers
    A paragraph with **bold** text and    paragraphs end at a blank line
    a [jump](#times) to another topic.

    ## Using the faders                   a subheading inside a topic

    - A bullet item, which may go on      bullets; an indented line goes on
      on an indented line.                with the item

    <!-- a comment, which may run
         over several lines -->

A backslash takes the next character literally (\\*, \\[, \\\\).
"""

import re
from dataclasses import dataclass, field

from .context import CONTEXT_PATTERN
from .errors import SourceError

CODE_PAGE = "cp1252"
MAX_MAP_NUMBER = 0x7FFFFFFF
MAX_DIRECTIVE_BYTES = 255

_HEADING = re.compile(r"^# (?P<title>.*?)\s*\{#(?P<context>[^\s}]*)(?P<numbers>[^}]*)\}\s*$")
_DIRECTIVE = re.compile(r"^%\s*(?P<name>\w+)\s*(?P<value>.*?)\s*$")
_DIRECTIVES = ("title", "copyright", "contents")


@dataclass
class Span:
    text: str
    bold: bool = False
    jump: str = None  # target context string
    line: int = 0


@dataclass
class Paragraph:
    style: str  # "heading", "subheading", "body" or "bullet"
    spans: list
    line: int


@dataclass
class Topic:
    title: str
    context: str
    numbers: list
    line: int
    paragraphs: list = field(default_factory=list)


@dataclass
class Document:
    path: str
    title: str = None
    copyright: str = None
    contents: str = None
    directive_lines: dict = field(default_factory=dict)
    topics: list = field(default_factory=list)


def _check_code_page(path, line, text):
    try:
        text.encode(CODE_PAGE)
    except UnicodeEncodeError as e:
        bad = text[e.start]
        raise SourceError(path, line,
                          f"character {bad!r} (U+{ord(bad):04X}) cannot be written in the "
                          f"help file's code page ({CODE_PAGE})") from None


def parse_inline(path, line, text):
    """Splits paragraph text into spans: plain, **bold** and [jumps](#topic)."""
    spans = []
    buf = []
    bold = False
    i = 0

    def flush():
        if buf:
            spans.append(Span("".join(buf), bold, None, line))
            buf.clear()

    while i < len(text):
        ch = text[i]
        if ch == "\\" and i + 1 < len(text):
            buf.append(text[i + 1])
            i += 2
        elif text.startswith("**", i):
            flush()
            bold = not bold
            i += 2
        elif ch == "[":
            flush()
            end, jump_text = _read_jump_text(path, line, text, i + 1)
            match = re.match(r"\(#([^)\s]*)\)", text[end:])
            if not match:
                raise SourceError(path, line, "a jump needs (#topic) right after its ]")
            target = match.group(1)
            if not jump_text.strip():
                raise SourceError(path, line, f"the jump to '{target}' has no text")
            spans.append(Span(jump_text, bold, target, line))
            i = end + match.end()
        else:
            buf.append(ch)
            i += 1
    flush()
    if bold:
        raise SourceError(path, line, "bold text is not closed (a ** is missing)")
    for span in spans:
        _check_code_page(path, line, span.text)
    return spans


def _read_jump_text(path, line, text, start):
    out = []
    i = start
    while i < len(text):
        ch = text[i]
        if ch == "\\" and i + 1 < len(text):
            out.append(text[i + 1])
            i += 2
        elif ch == "]":
            return i + 1, "".join(out)
        elif ch == "[":
            raise SourceError(path, line, "a jump cannot hold another jump")
        else:
            out.append(ch)
            i += 1
    raise SourceError(path, line, "a jump's text is not closed (a ] is missing)")


def _parse_heading(path, line, raw):
    m = _HEADING.match(raw)
    if not m:
        raise SourceError(path, line,
                          "a topic heading is '# Title {#context [number ...]}'")
    title = m.group("title").strip()
    context = m.group("context")
    if not title:
        raise SourceError(path, line, "the topic has no title")
    if not CONTEXT_PATTERN.fullmatch(context):
        raise SourceError(path, line,
                          f"context string '{context}' may hold only letters, digits, "
                          "'.' and '_'")
    numbers = []
    for word in m.group("numbers").split():
        if not word.isdigit() or int(word) > MAX_MAP_NUMBER:
            raise SourceError(path, line,
                              f"map number '{word}' is not a whole number from 0 to "
                              f"{MAX_MAP_NUMBER}")
        numbers.append(int(word))
    _check_code_page(path, line, title)
    return Topic(title, context, numbers, line)


class _Reader:
    def __init__(self, path):
        self.doc = Document(path)
        self.topic = None
        self.pending = None  # (style, [lines], first line number)

    def end_paragraph(self):
        if self.pending is None:
            return
        style, lines, first = self.pending
        self.pending = None
        text = " ".join(part.strip() for part in lines)
        self.topic.paragraphs.append(
            Paragraph(style, parse_inline(self.doc.path, first, text), first))

    def directive(self, line, raw):
        path = self.doc.path
        if self.doc.topics:
            raise SourceError(path, line, "directives belong before the first topic")
        m = _DIRECTIVE.match(raw)
        name = m.group("name").lower() if m else ""
        if name not in _DIRECTIVES:
            raise SourceError(path, line,
                              f"unknown directive '{raw.strip()}' (known: "
                              + ", ".join(f"% {d}" for d in _DIRECTIVES) + ")")
        if name in self.doc.directive_lines:
            raise SourceError(path, line, f"'% {name}' is given twice")
        value = m.group("value")
        if not value:
            raise SourceError(path, line, f"'% {name}' needs a value")
        _check_code_page(path, line, value)
        if len(value.encode(CODE_PAGE)) > MAX_DIRECTIVE_BYTES:
            raise SourceError(path, line,
                              f"'% {name}' is longer than {MAX_DIRECTIVE_BYTES} bytes")
        self.doc.directive_lines[name] = line
        setattr(self.doc, name, value)

    def text_line(self, line, raw):
        if self.topic is None:
            raise SourceError(self.doc.path, line, "text before the first topic heading")
        stripped = raw.strip()
        if raw.startswith("## "):
            self.end_paragraph()
            self.pending = ("subheading", [raw[3:]], line)
            self.end_paragraph()
        elif raw.startswith("- "):
            self.end_paragraph()
            self.pending = ("bullet", [raw[2:]], line)
        elif self.pending is not None:
            self.pending[1].append(stripped)
        else:
            self.pending = ("body", [stripped], line)

    def read(self, text):
        comment_from = None
        for number, raw in enumerate(text.splitlines(), start=1):
            raw = raw.rstrip()
            if comment_from is None and raw.lstrip().startswith("<!--"):
                comment_from = number
                raw = raw.lstrip()[4:]
            if comment_from is not None:
                if "-->" in raw:
                    comment_from = None
                    if raw.split("-->", 1)[1].strip():
                        raise SourceError(self.doc.path, number,
                                          "text after the end of a comment")
                continue
            if not raw.strip():
                if self.topic is not None:
                    self.end_paragraph()
                continue
            if raw.startswith("%"):
                self.directive(number, raw)
            elif raw.startswith("# ") or raw == "#":
                if self.topic is not None:
                    self.end_paragraph()
                self.topic = _parse_heading(self.doc.path, number, raw)
                self.topic.paragraphs.append(
                    Paragraph("heading", [Span(self.topic.title, False, None, number)],
                              number))
                self.doc.topics.append(self.topic)
            else:
                self.text_line(number, raw)
        if comment_from is not None:
            raise SourceError(self.doc.path, comment_from, "the comment is not closed (-->)")
        if self.topic is not None:
            self.end_paragraph()
        return self.doc


def parse(path, text):
    """Reads a help source; raises SourceError at the first fault."""
    return _Reader(path).read(text)
