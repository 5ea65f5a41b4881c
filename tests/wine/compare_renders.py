#!/usr/bin/python3
"""Compares two renders of the same input sample for sample.

  compare_renders.py INPUT.wav A.wav B.wav

Both renders must have the same format and at least the input's frames.
Where both have frames they must be equal. A render may go on longer than
the other only while its effect's tail has died away: 16-bit samples there
must be 0, float samples within +-0.00001 (the engines stop their tails at
that threshold, each at the end of one of its own output blocks, so two
hosts with different block sizes end at different frames).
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


def main():
    if len(sys.argv) != 4:
        raise SystemExit(__doc__)
    input_fmt, source = read_wav(sys.argv[1])
    fmt_a, a = read_wav(sys.argv[2])
    fmt_b, b = read_wav(sys.argv[3])
    name_a, name_b = sys.argv[2], sys.argv[3]
    if fmt_a != fmt_b:
        raise SystemExit(f"formats differ: {name_a} {fmt_a}, {name_b} {fmt_b}")
    print(f"input {len(source)} frames {input_fmt}; {name_a}: {len(a)} frames; "
          f"{name_b}: {len(b)} frames")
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
    print(f"same: {common} frames equal sample for sample"
          + (f", {len(rest)} more silent frames in {longer_name}" if len(rest) else ""))


if __name__ == "__main__":
    main()
