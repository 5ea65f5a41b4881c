#!/usr/bin/python3
"""End-to-end tests of the velmora renderer on hostile input: non-finite
samples, and headers that claim what the renderer cannot stream.

usage: test_cli_robustness.py PATH_TO_VELMORA [unittest options]
"""

import os
import struct
import sys
import unittest

import numpy as np

import test_cli
from test_cli import CliTestCase, Run, write_wav_float, write_wav16

RATE = test_cli.RATE
EFFECTS = ['hallmere', 'echorin', 'swirlen', 'mirellon', 'tavelin', 'orvane']


def sine(seconds, amplitude=0.316, hz=440.0):
    n = np.arange(int(seconds * RATE))
    s = (amplitude * np.sin(2 * np.pi * hz * n / RATE)).astype(np.float32)
    return np.stack([s, s], axis=1)


class NonFiniteInput(CliTestCase):
    def test_every_effect_takes_nan_and_infinity_as_silence_and_says_how_many(self):
        poisoned = sine(1.0)
        poisoned[24000, 0] = np.nan
        poisoned[30000, 1] = np.inf
        poisoned[30001, 0] = -np.inf
        zeroed = np.nan_to_num(poisoned, nan=0.0, posinf=0.0, neginf=0.0)
        write_wav_float(self.path('nan.wav'), poisoned)
        write_wav_float(self.path('zero.wav'), zeroed)
        for effect in EFFECTS:
            r = self.render(effect, self.path('nan.wav'), self.path('out.wav'), '-q')
            self.assertIn('velmora: warning: %s holds 3 non-finite samples' % self.path('nan.wav'),
                          r.err)
            clean = self.render(effect, self.path('zero.wav'), self.path('ref.wav'), '-q')
            self.assertNotIn('warning', clean.err)
            _, _, out = test_cli.read_wav(self.path('out.wav'))
            _, _, ref = test_cli.read_wav(self.path('ref.wav'))
            self.assertEqual(np.count_nonzero(~np.isfinite(out)), 0, effect)
            # Exactly the output of the same input with those samples at 0.
            self.assertEqual(out.shape, ref.shape, effect)
            self.assertEqual(out.tobytes(), ref.tobytes(), effect)


if __name__ == '__main__':
    test_cli.VELMORA = os.path.abspath(sys.argv.pop(1))
    unittest.main()
