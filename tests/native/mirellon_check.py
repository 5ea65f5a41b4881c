#!/usr/bin/python3
"""Compares Mirellon's sections and chain with scipy.signal.lfilter.

Usage: mirellon_check.py MIRELLON_DUMP
The dump prints each section's settings, coefficients, input and output, and
whole chains run over odd block sizes with settings changed in between. Here
the settings are turned into bands and the bands into peaking-equaliser
coefficients again, independently, and the samples are filtered with lfilter
(its state carried over a settings change with lfiltic) using the dumped
coefficients.
"""
import json
import math
import subprocess
import sys

import numpy as np
from scipy.signal import lfilter, lfiltic

PEAK, LOW_SHELF, HIGH_SHELF = 0, 1, 2


def peaking_design(mode, f, bw, fs, gain):
    """Peaking equaliser with bandwidth in octaves; A = sqrt(linear gain).
    Shelves are peaks at 20 Hz reaching up to the corner; the high shelf cuts
    by the reciprocal gain and multiplies by the gain after the section."""
    post = 1.0
    if mode == LOW_SHELF:
        bw, f = math.log2(f / 20.0) + 3.0, 20.0
    elif mode == HIGH_SHELF:
        bw, f, post, gain = math.log2(f / 20.0) + 6.0, 20.0, gain, 1.0 / gain
    w0 = 2.0 * math.pi * f / fs
    amp = math.sqrt(gain)
    alpha = math.sin(w0) * math.sinh(math.log(2.0) / 2.0 * bw * w0 / math.sin(w0))
    a0 = 1.0 + alpha / amp
    b = np.array([1.0 + alpha * amp, -2.0 * math.cos(w0), 1.0 - alpha * amp]) / a0
    a = np.array([a0, -2.0 * math.cos(w0), 1.0 - alpha / amp]) / a0
    return b, a, post


def split(coefficients):
    _a0, a1, a2, b0, b1, b2, post, _design = coefficients
    return np.array([b0, b1, b2]), np.array([1.0, a1, a2]), post


def bands_of(block, fs):
    """The eight bands of a parameter block: frequency, width, gain."""
    names_gain = list(range(2, 8)) + [26, 29]
    names_range = list(range(20, 26)) + [28, 31]
    names_on = list(range(35, 41)) + [41, 42]
    bands = []
    for b in range(8):
        factor = {0: 0.25, 1: 0.5, 2: 0.75}.get(block[names_range[b]], 1.0)
        tenths = block[names_gain[b]] * factor
        gain = 0.0 if tenths <= -960 else 10.0 ** (tenths * 0.005)
        if block[names_on[b]] == 0:
            gain = 1.0
        if b < 6:
            f, bw = float(block[8 + b]), block[14 + b] * 0.1
        elif b == 6:
            f, bw = (float(block[27]) if block[34] == 1 else block[27] * 0.1), 0.0
        else:
            f, bw = (block[30] * 0.1 if block[33] == 1 else float(block[30])), 0.0
        bands.append((f, bw, gain))
    return bands


def main():
    dump = json.loads(subprocess.run([sys.argv[1]], capture_output=True, text=True,
                                     check=True).stdout)
    failures = []
    worst_section = 0.0

    for i, s in enumerate(dump["sections"]):
        b, a, post = split(s["coefficients"])
        rb, ra, rpost = peaking_design(s["mode"], s["frequency"], s["width"], s["sampleRate"],
                                 s["gain"])
        if not (np.allclose(b, rb, rtol=1e-12, atol=1e-13)
                and np.allclose(a, ra, rtol=1e-12, atol=1e-13) and post == rpost):
            failures.append(f"section {i}: coefficients {b} {a} {post}, peaking_design {rb} {ra} {rpost}")
        y = lfilter(b, a, np.array(s["input"])) * post
        got = np.array(s["output"])
        err = np.max(np.abs(got - y)) / max(1.0, np.max(np.abs(y)))
        worst_section = max(worst_section, err)
        if err > 1e-9:
            failures.append(f"section {i}: output differs from lfilter by {err:.3g}")

    worst_chain = 0.0
    for c, chain in enumerate(dump["chains"]):
        fs, channels = chain["sampleRate"], chain["channels"]
        # The last two inputs and outputs of every section, newest first.
        history = {(ch, b): ([0.0, 0.0], [0.0, 0.0]) for ch in range(channels) for b in range(8)}
        for p, part in enumerate(chain["parts"]):
            block = part["block"]
            level = lambda v: 0.0 if v < -959 else 10.0 ** (v * 0.005)
            if part["inputGain"] != level(block[0]) or part["outputGain"] != level(block[1]):
                failures.append(f"chain {c} part {p}: gains")
            expected_bands = bands_of(block, fs)
            sections = []
            for b, (band, want) in enumerate(zip(part["bands"], expected_bands)):
                f, bw, gain = want
                if (band["frequency"] != f or band["width"] != bw or band["sampleRate"] != fs
                        or not math.isclose(band["gain"], gain, rel_tol=1e-15)):
                    failures.append(f"chain {c} part {p} band {b}: settings {band} != {want}")
                coeff_b, coeff_a, post = split(band["coefficients"])
                if gain != 1.0:
                    rb, ra, rpost = peaking_design(band["mode"], f, bw, fs, band["gain"])
                    if not (np.allclose(coeff_b, rb, rtol=1e-12, atol=1e-13)
                            and np.allclose(coeff_a, ra, rtol=1e-12, atol=1e-13)):
                        failures.append(f"chain {c} part {p} band {b}: coefficients")
                sections.append((band["gain"], coeff_b, coeff_a, post))

            x = np.array(part["input"], dtype=np.float32).reshape(-1, channels)
            if part["inputGain"] != 1.0:
                x = x * np.float32(part["inputGain"])
            out = np.empty_like(x)
            for ch in range(channels):
                v = x[:, ch].astype(np.float64)
                for b, (gain, coeff_b, coeff_a, post) in enumerate(sections):
                    if gain == 1.0:
                        continue  # not run: its state stays as it was
                    xs, ys = history[(ch, b)]
                    zi = lfiltic(coeff_b, coeff_a, ys, xs)
                    y, _ = lfilter(coeff_b, coeff_a, v, zi=zi)
                    history[(ch, b)] = ([v[-1], v[-2]], [y[-1], y[-2]])
                    v = y * post
                out[:, ch] = v.astype(np.float32)
            if part["outputGain"] != 1.0:
                out = out * np.float32(part["outputGain"])
            got = np.array(part["output"], dtype=np.float32).reshape(-1, channels)
            err = float(np.max(np.abs(got.astype(np.float64) - out)))
            err /= max(1.0, float(np.max(np.abs(out))))
            worst_chain = max(worst_chain, err)
            if err > 1e-6:
                failures.append(f"chain {c} part {p}: output differs by {err:.3g}")

    for failure in failures:
        print("FAIL", failure)
    print(f"{len(dump['sections'])} sections (worst {worst_section:.3g}), "
          f"{len(dump['chains'])} chains (worst {worst_chain:.3g}) against lfilter; "
          f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
