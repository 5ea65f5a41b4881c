"""Tests of tools/helpc: golden files, an independent reader over small and
large files, the map header and the source errors.

    python3 tests/helpc/test_helpc.py
HELPC_UPDATE_GOLDEN=1 rewrites the golden .HLP files (review the change).
"""

import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
HELPC = os.path.join(ROOT, "tools", "helpc", "helpc.py")
GOLDEN = os.path.join(HERE, "golden")
sys.path.insert(0, HERE)

import hlp_reader  # noqa: E402


def run_helpc(source_text, *extra, name="doc.help.md", keep=None):
    """Compiles SOURCE_TEXT; returns (exit status, stderr, output bytes or None)."""
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, name)
        with open(src, "w", encoding="utf-8") as f:
            f.write(source_text)
        out = os.path.join(tmp, "out.HLP")
        if keep is not None:
            with open(out, "wb") as f:
                f.write(keep)
        result = subprocess.run([sys.executable, HELPC, src, "-o", out, *extra],
                                capture_output=True, text=True, cwd=tmp)
        data = None
        if os.path.exists(out):
            with open(out, "rb") as f:
                data = f.read()
        return result.returncode, result.stderr, data


def read_text(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def compile_ok(source_text, **kw):
    status, err, data = run_helpc(source_text, **kw)
    assert status == 0, err
    return data


def large_source(topics=300):
    """Enough topics for two-level trees and long enough paragraphs to run
    records across topic blocks."""
    words = ("threshold ceiling release attack ratio knee detector meter gain "
             "input output limiter").split()
    lines = ["% title A large help file", f"% contents topic_{topics // 2:04d}", ""]
    for i in range(topics):
        lines.append(f"# Topic number {i:04d} about the {words[i % len(words)]} control "
                     f"{{#topic_{i:04d} {1000 + i} {5000 + i}}}")
        body = " ".join(words[(i + j) % len(words)] for j in range(40 + (i * 37) % 220))
        lines.append(f"Paragraph of topic {i}: {body}.")
        lines.append("")
        target = (i * 7 + 3) % topics
        lines.append(f"See **also** [topic {target}](#topic_{target:04d}).")
        lines.append("")
    return "\n".join(lines)


class GoldenFiles(unittest.TestCase):
    def test_small_sources_compile_to_their_golden_bytes(self):
        for name in ("minimal", "formatting"):
            with self.subTest(name):
                src = read_text(os.path.join(GOLDEN, name + ".help.md"))
                data = compile_ok(src)
                golden_path = os.path.join(GOLDEN, name + ".HLP")
                if os.environ.get("HELPC_UPDATE_GOLDEN"):
                    with open(golden_path, "wb") as f:
                        f.write(data)
                with open(golden_path, "rb") as f:
                    golden = f.read()
                if data != golden:
                    first = next((i for i, (a, b) in enumerate(zip(data, golden)) if a != b),
                                 min(len(data), len(golden)))
                    self.fail(f"{name}: output differs from the golden file at byte "
                              f"{first:#x} ({len(data)} vs {len(golden)} bytes)")
                hlp_reader.read(golden)

    def test_output_depends_on_nothing_but_the_text(self):
        src = large_source(40)
        self.assertEqual(compile_ok(src, name="a.help.md"), compile_ok(src, name="b.help.md"))


class ReadBack(unittest.TestCase):
    def test_formatting_file_reads_back_as_written(self):
        src = read_text(os.path.join(GOLDEN, "formatting.help.md"))
        h = hlp_reader.read(compile_ok(src))
        self.assertEqual(h.title, "Formatting \u2013 a test")
        self.assertEqual(h.copyright, "Velmora test files")
        self.assertEqual([t.title for t in h.topics], ["First topic", "Overview", "Last topic"])
        self.assertEqual(h.topic_at(h.contents).title, "Overview")
        self.assertEqual([n for n, _ in h.map], [7, 10, 11])
        self.assertEqual(h.topic_for_number(11).title, "Overview")
        self.assertEqual(h.topic_for_context("LAST.topic").title, "Last topic")

        first, overview, last = h.topics
        # The title leads every topic, in the heading font; lines join with a space.
        self.assertEqual([p.text for p in first.paragraphs],
                         ["First topic", "A plain paragraph written over two lines."])
        self.assertEqual(h.fonts[first.paragraphs[0].codes[0][1]], ("Arial", True, 28))

        texts = [p.text for p in overview.paragraphs]
        self.assertEqual(texts[1], "Text with bold words and a jump to the first topic.")
        self.assertEqual(texts[2], "A subheading")
        self.assertEqual(texts[3], "\u2022 A bullet that goes on over two lines.")
        self.assertEqual(texts[5], "Escapes: *not bold*, [not a jump], a back\\slash; 3 \u00d7 4 dB.")

        para = overview.paragraphs[1]
        fonts_by_string = {}
        font = None
        for string, (code, arg) in zip(para.strings, para.codes):
            fonts_by_string[string] = font
            if code == 0x80:
                font = arg
        self.assertTrue(h.fonts[fonts_by_string[b"bold words"]][1], "bold span is bold")
        self.assertFalse(h.fonts[fonts_by_string[b" and a "]][1])
        jumps = [arg for code, arg in para.codes if code == 0xE3]
        self.assertEqual([h.topic_at(h.context[j]).title for j in jumps], ["First topic"])
        # Jump text is the string after the jump code, up to the end of the hotspot.
        at = [c for c, _ in para.codes].index(0xE3)
        self.assertEqual(para.strings[at + 1], b"jump to the first topic")
        self.assertEqual(para.codes[at + 1][0], 0x89)

        bullet = overview.paragraphs[3]
        self.assertLess(bullet.fields["first"], 0)
        self.assertGreater(bullet.fields["left"], 0)
        self.assertIn("above", overview.paragraphs[2].fields)

    def test_large_file_needs_two_level_trees_and_crosses_blocks(self):
        topics = 300
        src = large_source(topics)
        h = hlp_reader.read(compile_ok(src))
        self.assertEqual(h.trees["|CONTEXT"].levels, 2)
        self.assertEqual(h.trees["|TTLBTREE"].levels, 2)
        self.assertGreater(h.trees["|TTLBTREE"].pages, 3)
        self.assertGreater(h.crossing_records, 10, "text records run across blocks")
        self.assertGreater(h.blocks, 40)
        self.assertEqual(len(h.topics), topics)
        self.assertEqual(len(h.map), 2 * topics)
        self.assertEqual(h.topic_at(h.contents).title.split()[2], f"{topics // 2:04d}")
        for i in range(topics):
            t = h.topic_for_number(1000 + i)
            self.assertIs(t, h.topic_for_number(5000 + i))
            self.assertIs(t, h.topic_for_context(f"topic_{i:04d}"))
            self.assertTrue(t.title.startswith(f"Topic number {i:04d} "))
            self.assertTrue(t.paragraphs[1].text.startswith(f"Paragraph of topic {i}: "))
            jump = next(arg for code, arg in t.paragraphs[2].codes if code == 0xE3)
            target = h.topic_at(h.context[jump])
            self.assertTrue(target.title.startswith(f"Topic number {(i * 7 + 3) % topics:04d}"))


class ShippedHelp(unittest.TestCase):
    def test_every_help_file_reads_back_and_links_to_its_contents(self):
        for name, contents in (("echorin", 10), ("hallmere", 10), ("swirlen", 10),
                               ("mirellon", 10), ("duo", 100)):
            with self.subTest(name):
                path = os.path.join(ROOT, "help", name + ".help.md")
                h = hlp_reader.read(compile_ok(read_text(path)))
                self.assertEqual(h.topic_at(h.contents).offset,
                                 h.topic_for_number(contents).offset)
                reached = {h.contents}
                for t in h.topics:
                    for p in t.paragraphs:
                        reached.update(h.context[arg] for code, arg in p.codes if code == 0xE3)
                self.assertEqual(reached, {t.offset for t in h.topics},
                                 "every topic is reached by a jump")


class MapHeader(unittest.TestCase):
    def test_header_lists_numbers_in_order_with_escaped_titles(self):
        src = ('% title T\n\n# Second "quoted" \u00d7 topic {#b 30 5}\ntext\n\n'
               "# First {#a 20}\ntext\n")
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "s.help.md")
            with open(path, "w", encoding="utf-8") as f:
                f.write(src)
            header = os.path.join(tmp, "s_map.h")
            subprocess.run([sys.executable, HELPC, path, "-o", os.path.join(tmp, "x.HLP"),
                            "--map-header", header, "--map-namespace", "sample"], check=True)
            text = read_text(header)
        self.assertIn("namespace velmora::help_map::sample {", text)
        self.assertIn('inline constexpr char kFileName[] = "x.HLP";', text)
        self.assertIn('inline constexpr char kContentsContext[] = "b";', text)
        rows = [line.strip() for line in text.splitlines() if line.startswith("    {")]
        self.assertEqual(rows, ['{5, "b", "Second \\"quoted\\" \\327 topic"},',
                                '{20, "a", "First"},',
                                '{30, "b", "Second \\"quoted\\" \\327 topic"},'])


class SourceErrors(unittest.TestCase):
    CASES = [
        ("duplicate number", "% title T\n\n# A {#a 10}\nx\n\n# B {#b 10}\ny\n",
         6, "map number 10 is already given to 'a' at line 3"),
        ("duplicate context", "% title T\n\n# A {#Same}\nx\n\n# B {#same}\ny\n",
         6, "context string 'same' is already used by the topic at line 3"),
        ("jump to unknown topic", "% title T\n\n# A {#a}\nsee\n[it](#nowhere)\n",
         4, "jump to unknown topic 'nowhere'"),
        ("empty topic", "% title T\n\n# A {#a}\n\n# B {#b}\ny\n",
         3, "topic 'a' is empty"),
        ("text before topics", "% title T\nstray\n# A {#a}\nx\n",
         2, "text before the first topic heading"),
        ("no title", "# A {#a}\nx\n", 1, "the help file has no '% title'"),
        ("no topics", "% title T\n", 1, "no topics"),
        ("heading without context", "% title T\n# Just a title\nx\n",
         2, "a topic heading is '# Title {#context [number ...]}'"),
        ("bad number", "% title T\n# A {#a 12x}\nx\n", 2, "map number '12x' is not"),
        ("negative number", "% title T\n# A {#a -1}\nx\n", 2, "map number '-1' is not"),
        ("bad context", "% title T\n# A {#no-dash}\nx\n",
         2, "context string 'no-dash' may hold only"),
        ("unclosed bold", "% title T\n# A {#a}\nsome **bold\n", 3, "bold text is not closed"),
        ("unclosed jump", "% title T\n# A {#a}\nsee [it\n", 3, "a jump's text is not closed"),
        ("jump without target", "% title T\n# A {#a}\nsee [it] here\n",
         3, "a jump needs (#topic) right after its ]"),
        ("unknown directive", "% colour red\n", 1, "unknown directive '% colour red'"),
        ("directive after topic", "% title T\n# A {#a}\nx\n% contents a\n",
         4, "directives belong before the first topic"),
        ("too many map numbers",
         "% title T\n# A {#a " + " ".join(map(str, range(65536))) + "}\nx\n",
         2, "more than 65535 map numbers in one file"),
        ("directive too long", "% title " + "t" * 256 + "\n",
         1, "'% title' is longer than 255 bytes"),
        ("directive twice", "% title T\n% title U\n", 2, "'% title' is given twice"),
        ("unknown contents", "% title T\n% contents missing\n# A {#a}\nx\n",
         2, "the contents topic 'missing' does not exist"),
        ("outside the code page", "% title T\n# A {#a}\nan arrow \u2192 here\n",
         3, "character '\u2192' (U+2192) cannot be written"),
        ("unclosed comment", "% title T\n<!-- a note\n# A {#a}\nx\n",
         2, "the comment is not closed (-->)"),
        ("paragraph too long", "% title T\n# A {#a}\n" + "word " * 500 + "\n",
         3, "the paragraph holds 2502 bytes of text; at most 2048"),
    ]

    def test_each_fault_is_reported_at_its_line_and_nothing_is_written(self):
        previous = b"previous build"
        for label, src, line, message in self.CASES:
            with self.subTest(label):
                status, err, data = run_helpc(src, keep=previous)
                self.assertEqual(status, 1, err)
                first = err.splitlines()[0]
                self.assertRegex(first, rf"doc\.help\.md:{line}: ")
                self.assertIn(message, first)
                self.assertEqual(data, previous, "a failed build leaves the old file alone")

    def test_unreadable_source_and_bad_arguments(self):
        missing = subprocess.run([sys.executable, HELPC, "/nonexistent.help.md", "-o", "x"],
                                 capture_output=True, text=True)
        self.assertEqual(missing.returncode, 2)
        self.assertIn("cannot read /nonexistent.help.md", missing.stderr)
        lonely = subprocess.run([sys.executable, HELPC, "a", "-o", "x", "--map-header", "h"],
                                capture_output=True, text=True)
        self.assertEqual(lonely.returncode, 2)
        self.assertIn("--map-header and --map-namespace go together", lonely.stderr)


if __name__ == "__main__":
    unittest.main()
