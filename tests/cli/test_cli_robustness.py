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


def write_wav_float_at(path, frames, rate):
    """A float WAV whose header claims any 32-bit rate (the byte rate wraps
    as a damaged header's would)."""
    frames = np.asarray(frames, dtype='<f4')
    channels = frames.shape[1]
    data = frames.tobytes()
    fmt = struct.pack('<HHIIHHH', 3, channels, rate, (rate * 4 * channels) % 2 ** 32,
                      4 * channels, 32, 0)
    body = (b'WAVE' + b'fmt ' + struct.pack('<I', len(fmt)) + fmt +
            b'data' + struct.pack('<I', len(data)) + data)
    with open(path, 'wb') as f:
        f.write(b'RIFF' + struct.pack('<I', len(body)) + body)


class SampleRates(CliTestCase):
    def test_rates_outside_what_the_renderer_supports_are_refused_in_one_line(self):
        frames = np.zeros((2000, 2))
        frames[0, :] = 0.5
        for rate in [1, 999, 768001, 100000000, 2000000000]:
            src = self.path('r%d.wav' % rate)
            write_wav_float_at(src, frames, rate)
            for effect in ['echorin', 'orvane']:
                r = Run(['render', effect, src, self.path('out.wav'), '-q'])
                self.assertEqual(r.code, 1, r.err)
                self.assertEqual(r.err, 'velmora: %s: sample rate %d Hz is outside the 1000 to '
                                 '768000 Hz the renderer supports\n' % (src, rate))
                # Nothing written, not even a partial file.
                self.assertEqual([n for n in os.listdir(self.dir) if not n.startswith('r')], [])

    def test_the_lowest_and_highest_supported_rates_render(self):
        frames = np.zeros((4000, 2))
        frames[0, :] = 0.5
        for rate in [1000, 768000]:
            write_wav_float_at(self.path('in.wav'), frames, rate)
            for effect in EFFECTS:
                self.render(effect, self.path('in.wav'), self.path('out.wav'), '-q',
                            '--max-tail', '0.5')
                _, out_rate, out = test_cli.read_wav(self.path('out.wav'))
                self.assertEqual(out_rate, rate, effect)
                self.assertGreaterEqual(out.shape[0], 4000, effect)


class TruncatedInput(CliTestCase):
    def test_a_file_cut_short_is_rendered_as_far_as_it_goes_with_a_warning(self):
        write_wav16(self.path('full.wav'), np.full((1000, 2), 1000, dtype=np.int16))
        test_cli.subprocess.run(['sox', self.path('full.wav'), self.path('full.aiff')], check=True)
        for name in ['full.wav', 'full.aiff']:
            with open(self.path(name), 'rb') as f:
                whole = f.read()
            cut = self.path('cut' + name[4:])
            with open(cut, 'wb') as f:
                f.write(whole[:-1000])  # 250 of the 1000 frames missing
            r = self.render('orvane', cut, self.path('out.wav'), '-q')
            self.assertEqual(r.err, 'velmora: warning: %s: premature end of file; rendering the '
                             '750 frames it holds\n' % cut)
            self.assertEqual(test_cli.read_wav(self.path('out.wav'))[2].shape[0], 750)
            whole_run = self.render('orvane', self.path(name), self.path('out.wav'), '-q')
            self.assertEqual(whole_run.err, '')


class Clipping(CliTestCase):
    def test_clipped_samples_are_counted_per_channel(self):
        pcm = np.full((4000, 2), 1000, dtype=np.int16)
        pcm[100:110, 0] = 32767
        pcm[200:203, 1] = -32768
        pcm[300, 1] = 32766  # just below full scale
        write_wav16(self.path('pcm.wav'), pcm)
        r = self.render('echorin', self.path('pcm.wav'), self.path('out.wav'), '--set', 'Bypass=1')
        self.assertEqual(r.summary('clipped'), 'L 10, R 3 samples at 16-bit full scale')

        floats = np.full((4000, 2), 0.25, dtype=np.float32)
        floats[10:14, 0] = 1.5
        floats[20, 1] = -1.0  # full scale itself is not past it
        floats[30:32, 1] = -1.01
        write_wav_float(self.path('float.wav'), floats)
        r = self.render('echorin', self.path('float.wav'), self.path('out.wav'),
                        '--set', 'Bypass=1')
        self.assertEqual(r.summary('clipped'), 'L 4, R 2 samples above full scale')

        write_wav16(self.path('mono.wav'), pcm[:, :1])
        r = self.render('mirellon', self.path('mono.wav'), self.path('out.wav'), '--set', 'Bypass=1')
        self.assertEqual(r.summary('clipped'), 'mono 10 samples at 16-bit full scale')


class TailLength(CliTestCase):
    def test_the_output_ends_at_the_last_sound_whatever_the_block(self):
        click = np.zeros((int(0.3 * RATE), 2), dtype=np.float32)
        click[100] = 0.5
        write_wav_float(self.path('click.wav'), click)
        write_wav16(self.path('click16.wav'), (click * 32767).astype(np.int16))
        for effect in ['echorin', 'hallmere']:
            for name in ['click.wav', 'click16.wav']:
                outputs = []
                for block in ['1', '333', '4096', '1048576']:
                    out = self.path('out-%s.wav' % block)
                    r = self.render(effect, self.path(name), out, '--block', block)
                    outputs.append(test_cli.read_wav(out)[2])
                    self.assertIn('to its last sound', r.summary('tail'), (effect, name, block))
                for other in outputs[1:]:
                    np.testing.assert_array_equal(outputs[0], other, err_msg=effect + name)
                last = np.abs(outputs[0][-1].astype(np.float64)).max()
                self.assertGreater(last, 0 if name == 'click16.wav' else 0.00001, effect + name)
                self.assertGreater(outputs[0].shape[0], click.shape[0], effect + name)

    def test_an_empty_input_gives_an_empty_output(self):
        write_wav16(self.path('empty.wav'), np.zeros((0, 2), dtype=np.int16))
        r = self.render('echorin', self.path('empty.wav'), self.path('out.wav'))
        self.assertEqual(r.summary('frames out'), '0 (0.000 s)')
        self.assertEqual(test_cli.read_wav(self.path('out.wav'))[2].shape[0], 0)

    def test_a_format_that_cannot_be_shortened_ends_at_the_last_sound_too(self):
        # The tail's silence is held back until sound follows it, so a
        # compressed file (or a pipe) needs no cutting afterwards.
        write_wav16(self.path('empty.wav'), np.zeros((0, 2), dtype=np.int16))
        r = self.render('echorin', self.path('empty.wav'), self.path('out.flac'))
        self.assertEqual(r.err, '')
        self.assertEqual(r.frames_out(), 0)
        self.assertTrue(os.path.exists(self.path('out.flac')))
        click = np.zeros((int(0.3 * RATE), 2), dtype=np.int16)
        click[100] = 16000
        write_wav16(self.path('click.wav'), click)
        for effect in ['echorin', 'hallmere']:
            wav = self.render(effect, self.path('click.wav'), self.path('out.wav'))
            flac = self.render(effect, self.path('click.wav'), self.path('out.flac'))
            self.assertEqual(flac.summary('tail'), wav.summary('tail'))
            self.assertIn('to its last sound', flac.summary('tail'))
            self.assertEqual(test_cli.sox_info(self.path('out.flac'), '-s'),
                             str(wav.frames_out()))


class SilentSurprises(CliTestCase):
    def setUp(self):
        super().setUp()
        write_wav16(self.path('stereo.wav'), np.full((2000, 2), 1000, dtype=np.int16))
        write_wav16(self.path('mono.wav'), np.full((2000, 1), 1000, dtype=np.int16))

    def test_mono_out_where_it_does_not_apply_is_noted(self):
        cases = [
            ('echorin', 'mono.wav', 'on echorin, whose output is always stereo'),
            ('mirellon', 'mono.wav', "on mirellon, whose output has the input's channels"),
            ('swirlen', 'stereo.wav', "is not mono; swirlen's output for it is stereo"),
        ]
        for effect, name, text in cases:
            r = self.render(effect, self.path(name), self.path('out.wav'), '--mono-out', '1', '-q')
            self.assertIn('--mono-out has no effect', r.err, effect)
            self.assertIn(text, r.err, effect)
        r = self.render('swirlen', self.path('mono.wav'), self.path('out.wav'), '--mono-out', '2',
                        '-q')
        self.assertEqual(r.err, '')
        self.assertEqual(test_cli.read_wav(self.path('out.wav'))[2].shape[1], 2)

    def saved_preset(self, effect):
        self.render(effect, self.path('stereo.wav'), self.path('out.wav'),
                    '--save-preset', self.path(effect + '.stp'), '-q')
        with open(self.path(effect + '.stp'), 'rb') as f:
            return bytearray(f.read())

    def test_preset_values_out_of_range_are_noted_and_clamped(self):
        record = self.saved_preset('echorin')
        struct.pack_into('<i', record, 20 + 4 * 3, 999999)  # LeftTime
        with open(self.path('wild.stp'), 'wb') as f:
            f.write(record)
        r = self.render('echorin', self.path('stereo.wav'), self.path('out.wav'),
                        '--preset', self.path('wild.stp'), '--save-preset', self.path('used.stp'),
                        '-q')
        self.assertRegex(r.err, r'^velmora: note: wild.stp: LeftTime=999999 is out of range '
                                r'\d+\.\.\d+; using \d+\n$')
        used = test_cli.record_fields(self.path('used.stp'))[3]
        self.assertEqual(used, 15000)
        # A compressor's record keeps its own order; the note counts the values.
        record = self.saved_preset('tavelin')
        struct.pack_into('<i', record, 20, 500)  # the threshold, at most 0
        with open(self.path('wild.stp'), 'wb') as f:
            f.write(record)
        r = self.render('tavelin', self.path('stereo.wav'), self.path('out.wav'),
                        '--preset', self.path('wild.stp'), '-q')
        self.assertEqual(r.err, 'velmora: note: wild.stp: 1 stored value was out of range and '
                                'brought into it\n')
        # Its own presets, saved and loaded again, bring no note.
        for effect in EFFECTS:
            self.saved_preset(effect)
            r = self.render(effect, self.path('stereo.wav'), self.path('out.wav'),
                            '--preset', self.path(effect + '.stp'), '-q')
            self.assertEqual(r.err, '', effect)

    def test_another_effects_preset_is_refused_naming_its_owner(self):
        self.saved_preset('hallmere')
        self.saved_preset('orvane')
        r = Run(['render', 'echorin', self.path('stereo.wav'), self.path('out.wav'),
                 '--preset', self.path('hallmere.stp')])
        self.assertEqual(r.code, 1)
        self.assertEqual(r.err, 'velmora: %s is a Hallmere preset, not Echorin\'s\n'
                         % self.path('hallmere.stp'))
        r = Run(['render', 'tavelin', self.path('stereo.wav'), self.path('out.wav'),
                 '--preset', self.path('orvane.stp')])
        self.assertIn('is an Orvane preset, not Tavelin\'s', r.err)


class Names(CliTestCase):
    def test_field_and_program_names_match_in_any_letter_case(self):
        write_wav16(self.path('in.wav'), np.full((500, 2), 1000, dtype=np.int16))
        r = self.render('ECHORIN', self.path('in.wav'), self.path('out.wav'),
                        '--program', '1 SECOND DELAY', '--set', 'lefttime=100')
        self.assertIn('1 "1 second delay"', r.summary('program'))
        self.assertIn('LeftTime=100', r.summary('program'))
        r = Run(['render', 'echorin', self.path('in.wav'), self.path('out.wav'),
                 '--set', 'LeftTimes=100'])
        self.assertEqual(r.code, 2)
        self.assertIn("unknown field 'LeftTimes'", r.err)

    def test_help_answers_about_itself_and_each_command(self):
        self.assertIn('usage: velmora render', self.run_ok('help', 'render').out)
        self.assertIn('usage: velmora COMMAND', self.run_ok('help', '--help').out)
        self.assertEqual(Run(['help', 'rend']).code, 2)


if __name__ == '__main__':
    test_cli.VELMORA = os.path.abspath(sys.argv.pop(1))
    unittest.main()
