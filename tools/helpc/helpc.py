#!/usr/bin/env python3
"""helpc: compiles a help source to an uncompressed WinHelp 4.0 file.

    helpc.py SOURCE -o FILE.HLP [-o COPY.HLP ...]
             [--map-header HEADER.h --map-namespace NAME]

The same source always gives the same bytes. A fault in the source is
reported as "file:line: message" with exit status 1; nothing is written.
"""

import argparse
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from hlp import helpfile, map_header, source, validate  # noqa: E402
from hlp.errors import SourceError  # noqa: E402


def write_atomically(path, data):
    """Writes a temporary file beside PATH and renames it into place."""
    directory = os.path.dirname(os.path.abspath(path))
    os.makedirs(directory, exist_ok=True)
    fd, temp = tempfile.mkstemp(prefix=".helpc-", dir=directory)
    try:
        # mkstemp makes the file private; give it the usual permissions.
        umask = os.umask(0)
        os.umask(umask)
        os.fchmod(fd, 0o666 & ~umask)
        with os.fdopen(fd, "wb") as f:
            f.write(data)
        os.replace(temp, path)
    except BaseException:
        os.unlink(temp)
        raise


def compile_source(path, text):
    """Returns (help file bytes, document, contents topic)."""
    doc = source.parse(path, text)
    contents = validate.validate(doc)
    data, _ = helpfile.build(doc, contents)
    return data, doc, contents


def main(argv=None):
    parser = argparse.ArgumentParser(prog="helpc", description=__doc__.split("\n\n")[0])
    parser.add_argument("source")
    parser.add_argument("-o", "--output", action="append", required=True,
                        help="help file to write (may be given more than once)")
    parser.add_argument("--map-header", help="C++ header listing the map numbers")
    parser.add_argument("--map-namespace", help="namespace under velmora::help_map")
    args = parser.parse_args(argv)
    if bool(args.map_header) != bool(args.map_namespace):
        parser.error("--map-header and --map-namespace go together")

    try:
        with open(args.source, encoding="utf-8") as f:
            text = f.read()
    except (OSError, UnicodeDecodeError) as e:
        print(f"helpc: cannot read {args.source}: {e}", file=sys.stderr)
        return 2
    try:
        data, doc, contents = compile_source(args.source, text)
    except SourceError as e:
        print(e, file=sys.stderr)
        return 1

    try:
        for out in args.output:
            write_atomically(out, data)
        if args.map_header:
            header = map_header.render(doc, contents, args.map_namespace,
                                       os.path.basename(args.output[0]),
                                       os.path.basename(args.source))
            write_atomically(args.map_header, header.encode("ascii"))
    except OSError as e:
        print(f"helpc: cannot write: {e}", file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main())
