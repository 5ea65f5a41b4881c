#!/usr/bin/env python3
"""Draws the panel bitmaps of a plug-in.

  generate.py --list NAME            the files NAME's artwork consists of
  generate.py NAME OUTDIR            writes the BMP files and NAME_art.rc
  generate.py NAME OUTDIR --preview DIR
                                     also writes DIR/NAME-sheet.png (every
                                     bitmap) and DIR/NAME-mockup.png (the
                                     panel put together)
"""

import argparse
import importlib
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

PLUGINS = ("echorin", "tavelin", "hallmere", "swirlen", "mirellon", "orvane")


def _module(name):
    if name not in PLUGINS:
        raise SystemExit(f"generate.py: no artwork for '{name}' (one of {', '.join(PLUGINS)})")
    return importlib.import_module(name)


def main(argv):
    p = argparse.ArgumentParser(description="Draws a plug-in's panel bitmaps.")
    p.add_argument("--list", action="store_true", help="print the file names and exit")
    p.add_argument("--preview", metavar="DIR", help="also write PNG previews into DIR")
    p.add_argument("name")
    p.add_argument("outdir", nargs="?")
    a = p.parse_args(argv)
    mod = _module(a.name)
    if a.list:
        for f in mod.files():
            print(f)
        return 0
    if not a.outdir:
        p.error("OUTDIR is required")
    art = mod.build()
    art.write(a.outdir)
    if a.preview:
        from common import preview
        os.makedirs(a.preview, exist_ok=True)
        preview.contact_sheet(art).save(os.path.join(a.preview, f"{a.name}-sheet.png"))
        mod.mockup(art).save(os.path.join(a.preview, f"{a.name}-mockup.png"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
