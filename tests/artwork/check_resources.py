"""Each plug-in's resource fragment, compiled by the resource compiler the
modules use, gives exactly the bitmaps the panel loads, under their numbers
or names, each holding its file's picture.

  check_resources.py WINDRES ARTWORK_DIR
"""

import os
import struct
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import expected  # noqa: E402

WINDRES = ROOT = None
RT_BITMAP = 2


def _id(data, at):
    """A resource type or name: an ordinal, or a zero-terminated UTF-16 string."""
    (first,) = struct.unpack_from("<H", data, at)
    if first == 0xFFFF:
        return struct.unpack_from("<H", data, at + 2)[0], at + 4
    end = at
    while struct.unpack_from("<H", data, end)[0] != 0:
        end += 2
    return data[at:end].decode("utf-16-le"), end + 2


def read_res(path):
    """(type, name) -> data of every entry of a compiled .res file."""
    with open(path, "rb") as f:
        data = f.read()
    out, at = {}, 0
    while at < len(data):
        size, header = struct.unpack_from("<II", data, at)
        kind, p = _id(data, at + 8)
        name, p = _id(data, p)
        body = at + header
        if size:
            out[(kind, name)] = data[body:body + size]
        at = (body + size + 3) & ~3
    return out


class Fragments(unittest.TestCase):
    def test_fragments_compile_to_the_bitmaps(self):
        for p in expected.PLUGINS:
            folder = os.path.join(ROOT, p.name)
            with self.subTest(plugin=p.name), tempfile.TemporaryDirectory() as tmp:
                res = os.path.join(tmp, "art.res")
                # A module's script includes the fragment; do the same.
                script = os.path.join(tmp, "module.rc")
                with open(script, "w") as f:
                    f.write(f'#include "{p.name}_art.rc"\n')
                subprocess.run([WINDRES, "-I", folder, "-i", script, "-O", "res", "-o", res], check=True)
                entries = read_res(res)
                want = {(RT_BITMAP, k if isinstance(k, int) else k.upper()): k for k in p.bitmaps}
                self.assertEqual(set(entries), set(want))
                for ident, key in want.items():
                    with open(os.path.join(folder, f"{p.name}_{key}.bmp"), "rb") as f:
                        self.assertEqual(entries[ident], f.read()[14:], f"{key}")


if __name__ == "__main__":
    WINDRES = sys.argv.pop(1)
    ROOT = sys.argv.pop(1)
    unittest.main(verbosity=1)
