#!/usr/bin/python3
"""Checks Orvane's 2x path with numpy: the resampler tables against their
design formula, the outputs against a numpy polyphase filter of the same
input, and the frequency response measured on a sweep of sines: a flat
passband, suppressed images, and the round trip's delay of 58 frames.

usage: orvane_resampler_response.py PATH_TO_PROBE
"""

import struct
import subprocess
import sys
import unittest

import numpy as np

PROBE = None
RATE = 44100
FRAMES = 16384
SETTLE = 400  # frames skipped before measuring, beyond every filter's reach
SWEEP = [50.0, 100.0, 250.0, 500.0, 1000.0, 2000.0, 3000.0, 4500.0, 6000.0, 8000.0,
         10000.0, 12000.0, 14000.0, 15000.0, 16000.0, 17000.0, 18000.0, 19000.0, 20000.0]


def design(rate, up, down, taps, cutoff, width=205.0):
    """The table from its formula, in float64 and then stored as float32."""
    table = np.zeros((up, taps), dtype=np.float32)
    i = np.arange(taps)
    for j in range(up):
        tau = (np.floor(taps * 0.5) + np.fmod(j * down / up, 1.0) - i) / rate
        x = 2 * np.pi * cutoff * tau
        with np.errstate(invalid='ignore', divide='ignore'):
            s = np.where(np.abs(x) < 1e-50, 1.0, np.sin(np.fmod(x, 2 * np.pi)) / x)
        w = np.exp(-np.pi * (2 * width * tau) ** 2)
        table[j] = (2 * cutoff * s * w / rate).astype(np.float32)
    return table


def polyphase(x, table, up, down):
    """y[o] over a zeroed history, o-th output with phase o % up and newest
    input (o // up) * down + (o % up) * down // up; every input is consumed."""
    taps = table.shape[1]
    padded = np.concatenate([np.zeros(taps - 1), np.asarray(x, dtype=np.float64)])
    out = []
    o = 0
    while True:
        j = o % up
        newest = (o // up) * down + (j * down) // up
        if newest >= len(x):
            break
        out.append(np.dot(padded[newest:newest + taps], table[j].astype(np.float64)))
        o += 1
    return np.array(out, dtype=np.float32)


def fit(y, hz, rate):
    """Amplitude A and phase p of A sin(2 pi hz n / rate + p) in y (least squares)."""
    n = np.arange(len(y))
    basis = np.stack([np.cos(2 * np.pi * hz * n / rate), np.sin(2 * np.pi * hz * n / rate)], 1)
    (c, s), *_ = np.linalg.lstsq(basis, np.asarray(y, dtype=np.float64), rcond=None)
    return np.hypot(c, s), np.arctan2(c, s)


def response(table, hz, rate):
    """Predicted gain at hz of a polyphase table run as a filter at the output
    rate (each phase a sub-filter of the interleaved impulse response)."""
    up, taps = table.shape
    h = np.zeros(up * taps)
    for j in range(up):
        for i in range(taps):
            h[up * (taps - 1 - i) + j] = table[j, i]
    n = np.arange(len(h))
    return abs(np.sum(h * np.exp(-2j * np.pi * hz / (up * rate) * n)))


class Probe:
    def __init__(self):
        args = [PROBE, str(RATE)] + ['%g' % f for f in SWEEP]
        data = subprocess.run(args, capture_output=True, check=True, timeout=60).stdout
        assert data[:4] == b'ORVP', data[:4]
        self.pos = 4
        self.data = data
        assert self.int() == RATE
        self.up = self.table()
        self.down = self.table()
        self.runs = []
        for _ in range(self.int()):
            hz = struct.unpack_from('<d', data, self.pos)[0]
            self.pos += 8
            self.runs.append((hz, self.floats(self.int()), self.floats(self.int())))

    def int(self):
        v = struct.unpack_from('<i', self.data, self.pos)[0]
        self.pos += 4
        return v

    def floats(self, n):
        v = np.frombuffer(self.data, dtype='<f4', count=n, offset=self.pos)
        self.pos += 4 * n
        return v

    def table(self):
        taps, phases = self.int(), self.int()
        return self.floats(taps * phases).reshape(phases, taps)


class ResamplerResponse(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.probe = Probe()
        cls.cutoff = 0.48 * RATE - 205.0 * 0.4341463414634

    def inputs(self, hz):
        n = np.arange(FRAMES)
        return (0.1 * np.sin(2 * np.pi * hz * n / RATE)).astype(np.float32)

    def test_tables_follow_their_design(self):
        self.assertEqual(self.probe.up.shape, (2, 59))
        self.assertEqual(self.probe.down.shape, (1, 117))
        np.testing.assert_allclose(self.probe.up, design(RATE, 2, 1, 59, self.cutoff), atol=1e-8)
        np.testing.assert_allclose(self.probe.down, design(2 * RATE, 1, 2, 117, self.cutoff),
                                   atol=1e-8)

    def test_outputs_match_a_numpy_polyphase_filter(self):
        for hz, up, round_trip in self.probe.runs[::3]:
            with self.subTest(hz=hz):
                x = self.inputs(hz)
                expected_up = polyphase(x, self.probe.up, 2, 1)
                self.assertEqual(len(up), 2 * FRAMES)
                np.testing.assert_allclose(up, expected_up, atol=2e-8)
                expected_round = polyphase(expected_up, self.probe.down, 1, 2)
                self.assertEqual(len(round_trip), FRAMES)
                np.testing.assert_allclose(round_trip, expected_round, atol=2e-8)

    def test_passband_is_flat_and_images_are_suppressed(self):
        for hz, up, round_trip in self.probe.runs:
            with self.subTest(hz=hz):
                gain, _ = fit(up[2 * SETTLE:], hz, 2 * RATE)
                image, _ = fit(up[2 * SETTLE:], RATE - hz, 2 * RATE)
                gain_db = 20 * np.log10(gain / 0.1)
                image_db = 20 * np.log10(image / gain)
                # What the design predicts, from the tables alone.
                predicted = 20 * np.log10(response(self.probe.up, hz, RATE) / 2)
                self.assertAlmostEqual(gain_db, predicted, delta=0.01)
                self.assertLess(abs(gain_db), 0.35)
                self.assertLess(image_db, -45.0 if hz <= 10000 else -30.0)

                round_gain, _ = fit(round_trip[SETTLE:], hz, RATE)
                round_db = 20 * np.log10(round_gain / 0.1)
                predicted_round = predicted + 20 * np.log10(response(self.probe.down, hz, 2 * RATE))
                self.assertAlmostEqual(round_db, predicted_round, delta=0.02)
                self.assertLess(abs(round_db), 0.6)
                if hz <= 10000:
                    self.assertLess(abs(round_db), 0.15)

    def test_round_trip_delays_by_58_frames(self):
        for hz, _, round_trip in self.probe.runs:
            if hz > 15000:
                continue
            with self.subTest(hz=hz):
                n0 = SETTLE
                _, phase_out = fit(round_trip[n0:], hz, RATE)
                _, phase_in = fit(self.inputs(hz)[n0:], hz, RATE)
                lag = np.angle(np.exp(1j * (phase_in - phase_out))) / (2 * np.pi * hz / RATE)
                period = RATE / hz
                lag = lag % period
                expected = 58.0 % period
                # Both resamplers are linear-phase; what remains is the small
                # image that the decimation folds back onto the signal.
                self.assertLess(min(abs(lag - expected), period - abs(lag - expected)), 0.1)


if __name__ == '__main__':
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    PROBE = sys.argv.pop(1)
    unittest.main()
