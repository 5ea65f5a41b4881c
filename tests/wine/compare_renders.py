#!/usr/bin/python3
"""Compares two renders of the same input sample for sample.

  compare_renders.py INPUT.wav A.wav B.wav
  compare_renders.py --report INPUT.wav A.wav B.wav
  compare_renders.py --check-like INPUT.wav OUTPUT.wav
  compare_renders.py --many LIST

Both renders must have the same format and at least the input's frames.
Where both have frames they must be equal. A render may go on longer than
the other only while its effect's tail has died away: 16-bit samples there
must be 0, float samples within +-0.00001 (the engines stop their tails at
that threshold, each at the end of one of its own output blocks, so two
hosts with different block sizes end at different frames).

--report prints whether the renders are identical, or how many samples
differ and by how much at most (and how their lengths differ), and fails
only when the formats differ or a render is shorter than the input.

--many compares every pair its LIST names, a line "INPUT A B" each, as
the first form does, and fails when any differ.

--check-like checks one render: the input's sample format and rate, at
least the input's frames, every value finite.
"""
import struct
import sys

import numpy as np


def read_wav(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise SystemExit(f"{path}: not a RIFF WAVE file")
    pos = 12
    fmt = None
    samples = None
    while pos + 8 <= len(data):
        tag, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        body = data[pos + 8:pos + 8 + size]
        if tag == b"fmt ":
            tag_, channels, rate, _, align, bits = struct.unpack("<HHIIHH", body[:16])
            if tag_ == 0xFFFE:
                tag_ = struct.unpack("<H", body[24:26])[0]
            fmt = (tag_, channels, rate, bits)
        elif tag == b"data":
            samples = body
        pos += 8 + size + (size & 1)
    if fmt is None or samples is None:
        raise SystemExit(f"{path}: no fmt or data chunk")
    tag_, channels, rate, bits = fmt
    if (tag_, bits) == (1, 16):
        values = np.frombuffer(samples, dtype="<i2")
    elif (tag_, bits) == (3, 32):
        values = np.frombuffer(samples, dtype="<f4")
    else:
        raise SystemExit(f"{path}: unexpected format tag {tag_} with {bits} bits")
    return fmt, values.reshape(-1, channels)


def report(input_path, path_a, path_b):
    _, source = read_wav(input_path)
    fmt_a, a = read_wav(path_a)
    fmt_b, b = read_wav(path_b)
    if fmt_a != fmt_b:
        raise SystemExit(f"formats differ: {path_a} {fmt_a}, {path_b} {fmt_b}")
    for name, render in ((path_a, a), (path_b, b)):
        if len(render) < len(source):
            raise SystemExit(f"{name}: {len(render)} frames, shorter than the input's "
                             f"{len(source)}")
    common = min(len(a), len(b))
    wide_a = a[:common].astype(np.float64)
    wide_b = b[:common].astype(np.float64)
    differ = int(np.count_nonzero(wide_a != wide_b))
    unit = " steps" if fmt_a[0] == 1 else ""
    if differ == 0:
        text = f"identical over {common} frames"
    else:
        largest = float(np.max(np.abs(wide_a - wide_b)))
        text = f"{differ} of {wide_a.size} samples differ, by at most {largest:.9g}{unit}"
    if len(a) != len(b):
        longer_name, longer = (name_of(path_a), a) if len(a) > len(b) else (name_of(path_b), b)
        rest = np.abs(longer[common:].astype(np.float64))
        peak = float(np.max(rest)) if rest.size else 0.0
        silent = "silent" if peak <= (0 if fmt_a[0] == 1 else 0.00001) else f"peak {peak:.9g}{unit}"
        text += f"; {longer_name} goes on {len(longer) - common} frames more ({silent})"
    elif differ == 0:
        text = f"identical: {common} frames"
    print(text)


def name_of(path):
    return path.rsplit("/", 1)[-1]


def check_like(input_path, output_path):
    input_fmt, source = read_wav(input_path)
    fmt, out = read_wav(output_path)
    if (fmt[0], fmt[2], fmt[3]) != (input_fmt[0], input_fmt[2], input_fmt[3]):
        raise SystemExit(f"{output_path}: format {fmt}, the input's is {input_fmt}")
    if len(out) < len(source):
        raise SystemExit(f"{output_path}: {len(out)} frames, fewer than the input's {len(source)}")
    if not np.all(np.isfinite(out.astype(np.float64))):
        raise SystemExit(f"{output_path}: holds values that are not finite")
    print(f"{output_path}: {len(out)} frames {fmt}")


def same(input_path, name_a, name_b):
    input_fmt, source = read_wav(input_path)
    fmt_a, a = read_wav(name_a)
    fmt_b, b = read_wav(name_b)
    if fmt_a != fmt_b:
        raise SystemExit(f"formats differ: {name_a} {fmt_a}, {name_b} {fmt_b}")
    for name, render in ((name_a, a), (name_b, b)):
        if len(render) < len(source):
            raise SystemExit(f"{name}: {len(render)} frames, shorter than the input's "
                             f"{len(source)}")
    common = min(len(a), len(b))
    differ = np.nonzero(np.any(a[:common] != b[:common], axis=1))[0]
    if len(differ):
        frame = differ[0]
        raise SystemExit(f"{len(differ)} frames differ, the first at frame {frame}: "
                         f"{a[frame].tolist()} against {b[frame].tolist()}")
    longer_name, longer = (name_a, a) if len(a) > len(b) else (name_b, b)
    rest = longer[common:]
    limit = 0 if fmt_a[0] == 1 else 0.00001
    if len(rest) and np.max(np.abs(rest)) > limit:
        frame = common + int(np.nonzero(np.any(np.abs(rest) > limit, axis=1))[0][0])
        raise SystemExit(f"{longer_name} goes on with sound after the other ended: "
                         f"frame {frame} holds {longer[frame].tolist()}")
    if not np.any(a[:common]):
        raise SystemExit("both renders are silent")
    return (f"same: {common} frames equal sample for sample"
            + (f", {len(rest)} more silent frames in {longer_name}" if len(rest) else ""))


def many(list_path):
    """Each line of the list names INPUT A B; every pair must be the same."""
    failed = 0
    with open(list_path) as f:
        lines = [line.split() for line in f if line.strip()]
    for input_path, path_a, path_b in lines:
        try:
            print(f"{name_of(path_a)}: {same(input_path, path_a, path_b)}")
        except SystemExit as error:
            print(f"{name_of(path_a)}: FAILED: {error}")
            failed += 1
    print(f"{len(lines) - failed} of {len(lines)} pairs the same")
    if failed:
        raise SystemExit(1)


def main():
    if len(sys.argv) == 5 and sys.argv[1] == "--report":
        return report(*sys.argv[2:])
    if len(sys.argv) == 4 and sys.argv[1] == "--check-like":
        return check_like(*sys.argv[2:])
    if len(sys.argv) == 3 and sys.argv[1] == "--many":
        return many(sys.argv[2])
    if len(sys.argv) != 4:
        raise SystemExit(__doc__)
    input_fmt, source = read_wav(sys.argv[1])
    fmt_a, a = read_wav(sys.argv[2])
    fmt_b, b = read_wav(sys.argv[3])
    print(f"input {len(source)} frames {input_fmt}; {sys.argv[2]}: {len(a)} frames; "
          f"{sys.argv[3]}: {len(b)} frames")
    print(same(*sys.argv[1:]))


if __name__ == "__main__":
    main()
