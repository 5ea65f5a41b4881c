#!/usr/bin/python3
"""Writes a short test signal: low noise with loud clicks.

  make_test_wav.py OUTPUT.wav CHANNELS FRAMES [float]
"""
import struct
import sys

import numpy as np


def main():
    if len(sys.argv) not in (4, 5):
        raise SystemExit(__doc__)
    path, channels, frames = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    as_float = len(sys.argv) == 5 and sys.argv[4] == "float"
    rng = np.random.default_rng(channels * 1000 + frames)
    signal = rng.standard_normal((frames, channels)) * 0.025
    for i, position in enumerate(range(0, frames, max(frames // 5, 1))):
        signal[position] = [0.7 if (i + c) % 2 == 0 else -0.6 for c in range(channels)]
    if as_float:
        data = signal.astype("<f4").tobytes()
        tag, bits = 3, 32
    else:
        data = np.clip(np.round(signal * 32767), -32768, 32767).astype("<i2").tobytes()
        tag, bits = 1, 16
    rate = 44100
    align = channels * bits // 8
    fmt = struct.pack("<HHIIHH", tag, channels, rate, rate * align, align, bits)
    if as_float:
        fmt += struct.pack("<H", 0)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt
    if as_float:
        body += b"fact" + struct.pack("<II", 4, frames)
    body += b"data" + struct.pack("<I", len(data)) + data
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", len(body)) + body)


if __name__ == "__main__":
    main()
