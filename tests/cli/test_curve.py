#!/usr/bin/python3
"""velmora curve against an independent computation: the bands designed again
here, the impulse response of their sections taken with scipy's lfilter in
double precision, its spectrum with numpy's FFT, read at the display's points
seven bins above their frequencies, clamped to +-24 dB and turned into column
tops. The display runs its sections in single precision; the levels must
agree within what that costs. Also the picture and the command's errors.

usage: test_curve.py PATH_TO_VELMORA
"""

import math
import os
import subprocess
import sys
import tempfile
import unittest

import numpy as np
from scipy.signal import lfilter

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "native"))
from mirellon_check import bands_of, peaking_design  # noqa: E402

VELMORA = None
FIELDS = ["InputGain", "OutputGain"] + [f"Band{b}Gain" for b in range(1, 7)] + \
    [f"Band{b}Freq" for b in range(1, 7)] + [f"Band{b}Width" for b in range(1, 7)] + \
    [f"Band{b}Range" for b in range(1, 7)] + \
    ["LowShelfGain", "LowShelfFreq", "LowShelfRange", "HighShelfGain", "HighShelfFreq",
     "HighShelfRange", "Bypass", "HighShelfFreqScale", "LowShelfFreqScale"] + \
    [f"Band{b}On" for b in range(1, 7)] + ["LowShelfOn", "HighShelfOn"]
# "(Default)" after its clamping (HighShelfFreq 500 becomes 2000).
DEFAULT = [0, 0] + [0] * 6 + [50, 120, 400, 1000, 5000, 8000] + [10] * 6 + [0] * 6 + \
    [0, 300, 0, 0, 2000, 0, 0, 1, 1] + [1] * 8
MODES = [0] * 6 + [1, 2]
# lfilter in double precision with the display's single-precision
# coefficients, and with the exact design: a narrow deep notch at 60 Hz is
# where single precision costs most. The recursion redone in single
# precision here agrees far more closely.
TOLERANCE_DB = 0.15
DESIGN_TOLERANCE_DB = 0.25
ARITHMETIC_TOLERANCE_DB = 0.002


def single_recursion(b, a, post, x):
    """The section's recursion in single precision, term by term."""
    b0, b1, b2 = (np.float32(v) for v in b)
    a1, a2 = np.float32(a[1]), np.float32(a[2])
    post = np.float32(post)
    x1 = x2 = y1 = y2 = np.float32(0.0)
    out = np.empty(len(x), dtype=np.float32)
    for n, v in enumerate(x):
        y = b0 * v + b2 * x2 + b1 * x1 - a1 * y1 - a2 * y2
        x2, x1, y2, y1 = x1, v, y1, y
        out[n] = y * post
    return out


def expected_curve(settings, single, arithmetic=False):
    """single: the coefficients rounded to single precision, as the display
    holds them, filtered by lfilter in double precision; arithmetic: the
    recursion itself in single precision as well."""
    block = list(DEFAULT)
    for name, value in settings.items():
        block[FIELDS.index(name)] = value
    fs = 44100.0
    x = np.zeros(16384)
    x[0] = 1.0
    for mode, (f, bw, gain) in zip(MODES, bands_of(block, fs)):
        if gain == 1.0:
            continue
        b, a, post = peaking_design(mode, f, bw, fs, gain)
        if arithmetic:
            x = single_recursion(b, a, post, x.astype(np.float32))
            continue
        if single:
            b, a, post = b.astype(np.float32), a.astype(np.float32), np.float32(post)
        x = lfilter(b.astype(np.float64), a.astype(np.float64), x) * float(post)
    spectrum = np.fft.rfft(x)
    points = []
    for i in range(146):
        hz = int(10.0 ** (i * 3.0 / 146.0) * 20.0)
        magnitude = abs(spectrum[7 + int(hz * 0.37125)])
        level = min(24.0, max(-24.0, 20.0 * math.log10(magnitude)))
        points.append((hz, level, int(224.0 - (level + 24.0) / 49.0 * 82.0)))
    return points


def run(*args, check=True):
    result = subprocess.run([VELMORA, "curve", *args], capture_output=True, text=True)
    if check and result.returncode != 0:
        raise AssertionError(f"velmora curve {' '.join(args)}: {result.stderr}")
    return result


def printed(result):
    lines = [line.split() for line in result.stdout.splitlines()]
    return [(int(i), int(hz), float(db), int(y)) for i, hz, db, y in lines]


def sets(settings):
    args = []
    for name, value in settings.items():
        args += ["--set", f"{name}={value}"]
    return args


SETTINGS = {
    "default": {},
    "peaks and shelves": {"Band1Gain": -200, "Band1Range": 1, "Band3Gain": 160, "Band3Range": 2,
                          "Band3Freq": 700, "Band3Width": 5, "Band5Gain": 240, "Band5Range": 0,
                          "Band6Gain": -240, "Band6Range": 3, "Band6Freq": 12000,
                          "Band6Width": 30, "LowShelfGain": 180, "LowShelfRange": 1,
                          "HighShelfGain": -120, "HighShelfRange": 2, "HighShelfFreq": 6000,
                          "HighShelfFreqScale": 0},
    "stacked boost beyond the top": {"Band3Gain": 240, "Band3Range": 3, "Band4Gain": 240,
                                     "Band4Range": 3, "Band3Freq": 900, "LowShelfOn": 0,
                                     "LowShelfGain": 240, "Band2Gain": -240, "Band2Range": 3,
                                     "Band2Freq": 60, "Band2Width": 2},
}


class CurveTest(unittest.TestCase):
    def test_levels_against_lfilter_and_fft(self):
        worst = 0.0
        worst_design = 0.0
        worst_arithmetic = 0.0
        for label, settings in SETTINGS.items():
            with self.subTest(label):
                got = printed(run("mirellon", *sets(settings)))
                for (i, hz, db, _), (_, wdb, _) in zip(got, expected_curve(settings, False)):
                    worst_design = max(worst_design, abs(db - wdb))
                    self.assertLess(abs(db - wdb), DESIGN_TOLERANCE_DB, f"point {i} at {hz} Hz")
                for (i, hz, db, _), (_, wdb, _) in zip(got, expected_curve(settings, True, True)):
                    worst_arithmetic = max(worst_arithmetic, abs(db - wdb))
                    self.assertLess(abs(db - wdb), ARITHMETIC_TOLERANCE_DB, f"point {i} at {hz} Hz")
                want = expected_curve(settings, True)
                self.assertEqual([p[0] for p in got], list(range(146)))
                for (i, hz, db, y), (whz, wdb, wy) in zip(got, want):
                    self.assertEqual(hz, whz, f"point {i}")
                    worst = max(worst, abs(db - wdb))
                    self.assertLess(abs(db - wdb), TOLERANCE_DB, f"point {i} at {hz} Hz")
                    # A level within the tolerance of a row's edge may fall
                    # on either side of it.
                    self.assertLessEqual(abs(y - wy), 1, f"point {i}")
                    if abs(y - wy) == 1:
                        edge = 224.0 - (wdb + 24.0) / 49.0 * 82.0
                        self.assertLess(abs(edge - round(edge)) * 49.0 / 82.0, TOLERANCE_DB)
        print(f"worst level difference {worst:.4f} dB with single-precision coefficients, "
              f"{worst_design:.4f} dB against the exact design, "
              f"{worst_arithmetic:.4f} dB against the recursion in single precision", file=sys.stderr)

    def test_shapes_a_user_sees(self):
        flat = printed(run("mirellon"))
        self.assertTrue(all(y == 183 and db == 0.0 for _, _, db, y in flat))
        stacked = printed(run("mirellon", *sets(SETTINGS["stacked boost beyond the top"])))
        self.assertEqual(min(y for *_, y in stacked), 143)
        clipped = [p for p in stacked if p[2] == 24.0]
        self.assertGreater(len(clipped), 3, "the stacked peaks run flat along the top")

    def test_program_preset_and_sets_agree(self):
        settings = SETTINGS["peaks and shelves"]
        with tempfile.TemporaryDirectory() as tmp:
            wav = os.path.join(tmp, "in.wav")
            subprocess.run([VELMORA, "generate", wav, "--seconds", "0.1"], check=True,
                           capture_output=True)
            preset = os.path.join(tmp, "eq.stp")
            subprocess.run([VELMORA, "render", "mirellon", wav, os.path.join(tmp, "out.wav"),
                            "--save-preset", preset, "-q", *sets(settings)], check=True,
                           capture_output=True)
            from_preset = run("mirellon", "--preset", preset).stdout
            self.assertEqual(from_preset, run("mirellon", *sets(settings)).stdout)
            self.assertEqual(run("mirellon", "--program", "(Default)").stdout,
                             run("mirellon", "--program", "0").stdout)

            picture = os.path.join(tmp, "curve.png")
            run("mirellon", "--preset", preset, "--png", picture)
            from PIL import Image
            image = Image.open(picture).convert("RGB")
            self.assertEqual(image.size, (52 + 146 * 4 + 24, 16 + 82 * 4 + 40))
            # Each column's top in the picture is where the printed y says.
            for i, _, _, y in printed(run("mirellon", "--preset", preset)):
                x = 52 + i * 4 + 1
                row = 16 + (y - 143) * 4 + 1
                if y < 183:  # a boost: its colour just below the top, black above
                    self.assertNotEqual(image.getpixel((x, row + 4)), (0, 0, 0), f"column {i}")
                    self.assertEqual(image.getpixel((x, row)), (0, 0, 0), f"column {i}")
                elif y > 186:  # a cut: colour from the top down, black just above
                    self.assertEqual(image.getpixel((x, row - 4)), (0, 0, 0), f"column {i}")
                    self.assertNotEqual(image.getpixel((x, row + 4)), (0, 0, 0), f"column {i}")

    def test_errors(self):
        r = run("mirellon", "--set", "Band9Gain=3", check=False)
        self.assertEqual(r.returncode, 2)
        self.assertIn("unknown field 'Band9Gain'", r.stderr)
        self.assertEqual(r.stdout, "")
        r = run("echorin", check=False)
        self.assertEqual(r.returncode, 2)
        self.assertIn("only mirellon", r.stderr)
        with tempfile.TemporaryDirectory() as tmp:
            bad = os.path.join(tmp, "bad.stp")
            with open(bad, "wb") as f:
                f.write(b"not a preset at all")
            r = run("mirellon", "--preset", bad, check=False)
            self.assertEqual(r.returncode, 1)
            self.assertIn("Invalid Preset", r.stderr)
            r = run("mirellon", "--preset", os.path.join(tmp, "missing.stp"), check=False)
            self.assertEqual(r.returncode, 1)
            self.assertIn("Error opening file", r.stderr)
            r = run("mirellon", "--png", os.path.join(tmp, "no", "such", "dir.png"), check=False)
            self.assertEqual(r.returncode, 1)
            self.assertIn("cannot write the picture", r.stderr)


if __name__ == "__main__":
    VELMORA = sys.argv.pop(1)
    unittest.main()
