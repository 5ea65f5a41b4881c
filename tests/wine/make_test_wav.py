#!/usr/bin/python3
"""Writes a short test signal: low noise with loud clicks.

  make_test_wav.py OUTPUT.wav CHANNELS FRAMES [pcm|float] [RATE] [loud]

16-bit PCM unless float is asked for, at 44100 Hz unless RATE is given.
loud: a dense signal instead, noise whose spectrum falls off roughly like
pink noise, peaking near full scale, for driving compressors and limiters
well into their thresholds.
"""
import struct
import sys

import numpy as np
from scipy.signal import lfilter


def dense(rng, frames, channels):
    """White noise plus three one-pole low-passed copies of it, scaled to
    peak at 0.9: more energy low than high, as in music."""
    white = rng.standard_normal((frames, channels))
    signal = white.copy()
    for pole in (0.9, 0.99, 0.999):
        smooth = lfilter([1 - pole], [1, -pole], white, axis=0)
        signal += smooth * 3 * np.sqrt(2 / (1 - pole))
    return signal * (0.9 / np.max(np.abs(signal)))


def main():
    if len(sys.argv) not in range(4, 8):
        raise SystemExit(__doc__)
    path, channels, frames = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    as_float = len(sys.argv) > 4 and sys.argv[4] == "float"
    rate = int(sys.argv[5]) if len(sys.argv) > 5 else 44100
    loud = len(sys.argv) > 6 and sys.argv[6] == "loud"
    rng = np.random.default_rng(channels * 1000 + frames)
    if loud:
        signal = dense(rng, frames, channels)
    else:
        signal = rng.standard_normal((frames, channels)) * 0.025
        for i, position in enumerate(range(0, frames, max(frames // 5, 1))):
            signal[position] = [0.7 if (i + c) % 2 == 0 else -0.6 for c in range(channels)]
    if as_float:
        data = signal.astype("<f4").tobytes()
        tag, bits = 3, 32
    else:
        data = np.clip(np.round(signal * 32767), -32768, 32767).astype("<i2").tobytes()
        tag, bits = 1, 16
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
