#!/usr/bin/python3
"""End-to-end tests of the velmora renderer with the two compressors, whose
parameters live in their engines: listing, fader positions, binary preset
records, the meters in the summary, and the sound checked with numpy.

usage: test_cli_compressors.py PATH_TO_VELMORA [unittest options]
"""

import os
import struct
import subprocess
import sys
import tempfile
import unittest

import numpy as np

import test_cli
from test_cli import write_wav16, write_wav_float

VELMORA = None
RATE = test_cli.RATE


def read_wav(path):
    return test_cli.read_wav(path)[2]


def sine(seconds, hz, amplitude, channels=2):
    n = np.arange(int(seconds * RATE))
    s = (amplitude * np.sin(2 * np.pi * hz * n / RATE)).astype(np.float32)
    return np.repeat(s[:, None], channels, axis=1)


class Run:
    def __init__(self, args):
        proc = subprocess.run([VELMORA] + list(args), capture_output=True, text=True, timeout=60)
        self.code, self.out, self.err = proc.returncode, proc.stdout, proc.stderr

    def summary(self, key):
        for line in self.out.splitlines():
            if line.startswith(key + ':'):
                return line.split(':', 1)[1].strip()
        raise AssertionError('no %r in:\n%s' % (key, self.out))

    def meters(self):
        """name -> linear value from the meters line."""
        result = {}
        for item in self.summary('meters').split(', '):
            words = item.split()
            result[' '.join(words[:-3])] = float(words[-3])
        return result


class Compressors(unittest.TestCase):
    def setUp(self):
        self._dir = tempfile.TemporaryDirectory(prefix='velmora-comp-')
        self.dir = self._dir.name

    def tearDown(self):
        self._dir.cleanup()

    def path(self, name):
        return os.path.join(self.dir, name)

    def ok(self, *args):
        r = Run(args)
        self.assertEqual(r.code, 0, 'velmora %s\nstderr: %s' % (' '.join(args), r.err))
        return r

    def test_listed_with_their_fields_and_one_program(self):
        rows = {line.split()[0]: line.split() for line in self.ok('list').out.splitlines()[1:]}
        self.assertEqual((rows['orvane'][-2:], rows['tavelin'][-2:]), (['10', '1'], ['12', '1']))
        table = self.ok('params', 'orvane').out.split('\n\n')[0]  # the legend of units follows
        params = {l.split()[1]: l.split() for l in table.splitlines()[2:]}
        self.assertEqual(params['Release'][2:5], ['1', '100000', '100'])
        self.assertEqual(params['LeftInput'][-1], '0.0')  # the maximum text
        self.assertIn('leaves every field as it is', self.ok('programs', 'tavelin', '-v').out)

    def test_orvane_quiet_sine_gets_the_makeup_gain_and_six_meters(self):
        x = sine(0.5, 1000, 0.1)
        write_wav_float(self.path('in.wav'), x)
        r = self.ok('render', 'orvane', self.path('in.wav'), self.path('out.wav'))
        y = read_wav(self.path('out.wav'))
        m = 10 ** ((0 * 0.01 - (-200) * 0.01) * 0.025)
        expected = ((x.astype(np.float64) * m).astype(np.float32).astype(np.float64) * m)
        np.testing.assert_array_equal(y, expected.astype(np.float32))
        meters = r.meters()
        self.assertEqual(len(meters), 6)
        self.assertAlmostEqual(meters['input L'], float(np.max(np.abs(x))), places=4)
        self.assertAlmostEqual(meters['output R'], float(np.max(np.abs(y))), places=4)
        self.assertEqual(meters['gain L'], 1.0)

    def test_orvane_ceiling_holds_on_sixteen_bit_samples(self):
        n = np.arange(RATE)
        square = np.where((n // 220) % 2 == 0, 1.0, -1.0)
        write_wav16(self.path('i.wav'), np.stack([square * 32767, square * -32768], 1))
        self.ok('render', 'orvane', self.path('i.wav'), self.path('io.wav'), '--set', 'Ceiling=-600',
                '-q')
        out = read_wav(self.path('io.wav'))
        self.assertEqual(out.dtype, np.dtype('<i2'))
        ceiling = np.float32(10 ** (-600 * 0.0005))
        self.assertLessEqual(np.max(np.abs(out.astype(np.int32))), int(ceiling * 32768))

    def test_orvane_soft_mode_delays_by_the_resamplers(self):
        x = np.zeros((4096, 2), dtype=np.float32)
        x[1000] = [0.05, -0.05]
        write_wav_float(self.path('in.wav'), x)
        self.ok('render', 'orvane', self.path('in.wav'), self.path('out.wav'), '--set', 'Knee=1',
                '--set', 'Threshold=0', '--block', '333', '-q')
        y = read_wav(self.path('out.wav'))
        self.assertEqual(y.shape, x.shape)
        self.assertEqual(int(np.argmax(np.abs(y[:, 0]))), 1000 + 58)
        self.assertAlmostEqual(float(y[1058, 0]), 0.05, delta=0.0025)

    def test_positions_and_binary_presets(self):
        write_wav_float(self.path('in.wav'), sine(0.3, 440, 0.7))
        # -246 is 0xFFFFFF0A: a line-feed byte, stored as it is.
        r = self.ok('render', 'orvane', self.path('in.wav'), self.path('a.wav'),
                    '--set-position', 'Release=0.5', '--set', 'Threshold=-246',
                    '--set', 'Knee=1', '--save-preset', self.path('a.stp'))
        self.assertIn('Release@0.5=3066', r.summary('program'))
        with open(self.path('a.stp'), 'rb') as f:
            record = f.read()
        self.assertEqual(len(record), 56)
        fields = struct.unpack('<i16s9i', record)
        self.assertEqual(fields[0], 56)
        self.assertEqual(fields[2:], (-246, -200, 3066, 0, 0, 1, 0, 1, 1))

        # The preset gives the same sound, and saves back the same bytes.
        self.ok('render', 'orvane', self.path('in.wav'), self.path('b.wav'),
                '--preset', self.path('a.stp'), '--save-preset', self.path('b.stp'), '-q')
        np.testing.assert_array_equal(read_wav(self.path('a.wav')), read_wav(self.path('b.wav')))
        with open(self.path('b.stp'), 'rb') as f:
            self.assertEqual(f.read(), record)

        # Tavelin's record: 68 bytes, refused by Orvane and the other way round.
        self.ok('render', 'tavelin', self.path('in.wav'), self.path('t.wav'),
                '--set-position', 'Ratio=1', '--save-preset', self.path('t.stp'), '-q')
        with open(self.path('t.stp'), 'rb') as f:
            t = f.read()
        self.assertEqual(len(t), 68)
        self.assertEqual(struct.unpack_from('<i', t, 24)[0], 3000)
        for effect, preset, owner in (('orvane', 't.stp', 'a Tavelin'),
                                      ('tavelin', 'a.stp', 'an Orvane')):
            bad = Run(['render', effect, self.path('in.wav'), self.path('x.wav'),
                       '--preset', self.path(preset)])
            self.assertEqual(bad.code, 1)
            self.assertIn('%s is %s preset' % (preset, owner), bad.err)
            self.assertFalse(os.path.exists(self.path('x.wav')))

    def test_tavelin_meter_off_is_a_bypass_and_mono_stays_mono(self):
        x = sine(0.3, 300, 0.9)
        x[::7] *= -1.3
        write_wav_float(self.path('in.wav'), x)
        self.ok('render', 'tavelin', self.path('in.wav'), self.path('out.wav'), '--set',
                'MeterMode=0', '--set', 'Threshold=-6000', '--set', 'Ratio=3000', '-q')
        np.testing.assert_array_equal(read_wav(self.path('out.wav')), x)

        rng = np.random.default_rng(5)
        mono = rng.integers(-20000, 20000, size=(RATE // 2, 1), dtype=np.int16)
        write_wav16(self.path('mono.wav'), mono)
        r = self.ok('render', 'tavelin', self.path('mono.wav'), self.path('m.wav'), '--set',
                    'Threshold=-2000', '--set', 'Ratio=400', '--set', 'Wall=1', '--set',
                    'MeterMode=3')
        out = read_wav(self.path('m.wav'))
        self.assertEqual(out.shape, mono.shape)
        self.assertLess(np.max(np.abs(out.astype(np.int32))), np.max(np.abs(mono.astype(np.int32))))
        self.assertLess(r.meters()['meter'], 0.5)  # the smallest gain of the last block


if __name__ == '__main__':
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    VELMORA = os.path.abspath(sys.argv.pop(1))
    unittest.main()
