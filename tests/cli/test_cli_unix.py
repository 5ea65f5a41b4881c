#!/usr/bin/python3
"""End-to-end tests of the renderer used as a Unix sound tool: every sample
format the sound library reads, errors in words, machine-readable summaries,
units on the command line, pipes. Files are read back through sox.

usage: test_cli_unix.py PATH_TO_VELMORA [unittest options]
"""

import json
import os
import pty
import resource
import signal
import subprocess
import sys
import unittest

import numpy as np

import test_cli
from test_cli import CliTestCase, Run, impulse, read_wav, sox_info, write_wav16, write_wav_float

RATE = test_cli.RATE


def read_any(path):
    """Any file sox reads, as float64 samples of shape (n, channels). sox
    turns integers of up to 24 bits into floats exactly."""
    channels = int(sox_info(path, '-c'))
    raw = subprocess.run(['sox', path, '-t', 'raw', '-e', 'floating-point', '-b', '64',
                          '-L', '-'], capture_output=True, check=True).stdout
    return np.frombuffer(raw, dtype='<f8').reshape(-1, channels)


def sox(*args):
    subprocess.run(['sox'] + list(args), check=True, capture_output=True)


def noise(seconds, amplitude=0.4, channels=2, seed=3):
    rng = np.random.default_rng(seed)
    return rng.uniform(-amplitude, amplitude, size=(int(seconds * RATE), channels))


class Formats(CliTestCase):
    def setUp(self):
        super().setUp()
        frames = noise(0.3)
        write_wav16(self.path('in16.wav'), np.round(frames * 32767).astype(np.int16))
        write_wav_float(self.path('inf.wav'), frames)

    def test_every_integer_and_float_format_keeps_its_own_format(self):
        cases = [  # (sox arguments, file name, what sox reports back)
            (['-b', '24'], 'in24.wav', ('24', 'Signed Integer PCM', 'wav')),
            (['-b', '32', '-e', 'signed-integer'], 'in32.wav', ('32', 'Signed Integer PCM', 'wav')),
            (['-b', '64', '-e', 'floating-point'], 'in64.wav', ('64', 'Floating Point PCM', 'wav')),
            (['-b', '8'], 'in8.wav', ('8', 'Unsigned Integer PCM', 'wav')),
            (['-b', '24'], 'in24.flac', ('24', 'FLAC', 'flac')),
            (['-b', '16'], 'in16.aiff', ('16', 'Signed Integer PCM', 'aiff')),
            (['-b', '24'], 'in24.caf', ('24', 'Signed Integer PCM', 'caf')),
        ]
        for args, name, (bits, encoding, container) in cases:
            with self.subTest(name=name):
                sox('-D', self.path('inf.wav'), *args, self.path(name))
                out = self.path('out-' + name)
                self.render('mirellon', self.path(name), out, '-q', '--set', 'Band3Gain=60')
                self.assertEqual((sox_info(out, '-b'), sox_info(out, '-e'), sox_info(out, '-t')),
                                 (bits, encoding, container))
                # The same samples given as float give the same sound, to
                # within the output's own step.
                sox(self.path(name), '-e', 'floating-point', '-b', '32', self.path('asfloat.wav'))
                self.render('mirellon', self.path('asfloat.wav'), self.path('ref.wav'), '-q',
                            '--set', 'Band3Gain=60')
                got, ref = read_any(out), read_any(self.path('ref.wav'))
                self.assertEqual(got.shape, ref.shape)
                # Float carries 24 bits of mantissa, whatever the file holds.
                step = max(2.0 ** (1 - int(bits)), 2.0 ** -23)
                self.assertLessEqual(np.max(np.abs(got - ref)), step * 1.01)
                self.assertGreater(np.max(np.abs(got)), 0.3)

    def test_sixteen_bit_and_float_give_todays_bytes_whatever_is_asked(self):
        for name, same in [('in16.wav', ['--bits', '16']),
                           ('inf.wav', ['--encoding', 'float']),
                           ('inf.wav', ['--bits', '32'])]:
            with self.subTest(name=name, args=same):
                self.render('echorin', self.path(name), self.path('a.wav'), '-q')
                self.render('echorin', self.path(name), self.path('b.wav'), '-q', *same)
                # Float files carry a time stamp; the samples must be the same bits.
                kind_a, _, a = read_wav(self.path('a.wav'))
                kind_b, _, b = read_wav(self.path('b.wav'))
                self.assertEqual(kind_a, kind_b)
                self.assertEqual(a.tobytes(), b.tobytes())

    def test_bits_and_encoding_choose_the_output(self):
        self.render('echorin', self.path('inf.wav'), self.path('f.wav'), '-q', '--max-tail', '0')
        _, _, f = read_wav(self.path('f.wav'))
        # Float to 16 bits is the filter's own conversion: scaled, truncated,
        # saturated.
        r = self.render('echorin', self.path('inf.wav'), self.path('i16.wav'), '--bits', '16',
                        '--max-tail', '0')
        self.assertIn('16-bit PCM', r.summary('output'))
        _, _, i16 = read_wav(self.path('i16.wav'))
        expected = np.clip(np.trunc(f.astype(np.float64) * 32768.0), -32768, 32767)
        np.testing.assert_array_equal(i16, expected)
        # 16-bit input into 24 bits runs in float and is not cut to 16 bits.
        self.render('echorin', self.path('in16.wav'), self.path('w24.wav'), '-q', '-b', '24')
        self.assertEqual(sox_info(self.path('w24.wav'), '-b'), '24')
        w24 = read_any(self.path('w24.wav')) * 32768.0
        self.assertGreater(np.count_nonzero(w24 != np.round(w24)), w24.size // 2)
        self.render('echorin', self.path('in16.wav'), self.path('fl.caf'), '-q', '-e', 'float')
        self.assertEqual(sox_info(self.path('fl.caf'), '-e'), 'Floating Point PCM')
        self.render('echorin', self.path('inf.wav'), self.path('i32.wav'), '-q', '-e', 'pcm')
        self.assertEqual((sox_info(self.path('i32.wav'), '-b'),
                          sox_info(self.path('i32.wav'), '-e')), ('32', 'Signed Integer PCM'))
        # Samples past full scale saturate in an integer file and are counted.
        loud = np.zeros((1000, 2))
        loud[10:20, 0] = 3.0
        loud[10:15, 1] = -3.0
        write_wav_float(self.path('loud.wav'), loud)
        r = self.render('echorin', self.path('loud.wav'), self.path('l24.wav'), '-b', '24',
                        '--set', 'Mix=0', '--set', 'Gain=0', '--max-tail', '0')
        l24 = read_any(self.path('l24.wav'))
        self.assertAlmostEqual(l24[12, 0], 1.0, delta=2 ** -22)
        self.assertEqual(l24[12, 1], -1.0)
        self.assertEqual(r.summary('clipped'), 'L 10, R 5 samples at 24-bit full scale')
        for bad, message in [(['--bits', '12'], '--bits must be 16, 24 or 32'),
                             (['--encoding', 'ulaw'], '--encoding must be pcm or float'),
                             (['-e', 'float', '-b', '24'], 'needs --encoding pcm')]:
            r = Run(['render', 'echorin', self.path('in16.wav'), self.path('x.wav')] + bad)
            self.assertEqual(r.code, 2, r.err)
            self.assertIn(message, r.err)
        r = Run(['render', 'echorin', self.path('inf.wav'), self.path('x.flac')])
        self.assertEqual(r.code, 1)
        self.assertIn('--bits', r.err)


def limited_file_size():
    """In the child: files stop growing at 100000 bytes, and writing past
    that fails with an error instead of a signal."""
    resource.setrlimit(resource.RLIMIT_FSIZE, (100000, 100000))
    signal.signal(signal.SIGXFSZ, signal.SIG_IGN)


class Errors(CliTestCase):
    def setUp(self):
        super().setUp()
        write_wav16(self.path('in.wav'), np.round(noise(2.0) * 32767).astype(np.int16))
        with open(self.path('notes.txt'), 'w') as f:
            f.write('not a sound file\n')

    def assert_one_line(self, args, message, preexec_fn=None):
        proc = subprocess.run([test_cli.VELMORA] + args, capture_output=True, text=True,
                              timeout=60, preexec_fn=preexec_fn)
        self.assertEqual(proc.returncode, 1, proc.stderr)
        self.assertEqual(proc.stderr, 'velmora: %s\n' % message)
        for bad in ['System error', 'Error : ', '0x']:
            self.assertNotIn(bad, proc.stderr)
        self.assertEqual([n for n in os.listdir(self.dir) if 'partial' in n], [])

    def test_every_failure_to_write_or_read_says_why_in_words(self):
        src = self.path('in.wav')
        missing = os.path.join(self.dir, 'nowhere')
        cases = [
            (['/dev/full'], 'cannot write /dev/full: no space left on device'),
            ([os.path.join(missing, 'out.wav')],
             'cannot write %s/out.wav: there is no folder %s' % (missing, missing)),
            ([self.path('notes.txt/out.wav')],
             'cannot write %s: not a directory' % self.path('notes.txt/out.wav')),
            ([self.dir], 'cannot write %s: it is a directory' % self.dir),
            ([self.path('out.wav'), '--save-preset', os.path.join(missing, 'x.stp')],
             'cannot write %s/x.stp: there is no folder %s' % (missing, missing)),
            ([self.path('out.wav'), '--save-preset', '/dev/full'],
             'cannot write /dev/full: no space left on device'),
            ([self.path('out.wav'), '--preset', os.path.join(missing, 'x.stp')],
             '%s/x.stp: Error opening file: no such file or directory' % missing),
        ]
        for rest, message in cases:
            with self.subTest(args=rest):
                self.assert_one_line(['render', 'echorin', src] + rest + ['-q'], message)
        self.assert_one_line(['render', 'echorin', self.path('notes.txt'), self.path('o.wav')],
                             '%s: cannot read as a sound file: format not recognised'
                             % self.path('notes.txt'))
        self.assert_one_line(['generate', '/dev/full'],
                             'cannot write /dev/full: no space left on device')

    def test_a_file_that_stops_growing_midway_is_reported_and_removed(self):
        out = self.path('out.wav')
        for chain in [[], [':', 'hallmere'], [':', 'mirellon', ':', 'orvane']]:
            self.assert_one_line(['render', 'echorin', self.path('in.wav'), out, '-q'] + chain,
                                 'cannot write %s: file too large' % out, limited_file_size)
            self.assertFalse(os.path.exists(out))

    def test_a_folder_that_refuses_new_files_is_named_as_such(self):
        # As root a read-only folder still takes files; sysfs refuses them.
        if os.geteuid() == 0:
            target = '/sys/velmora-out.wav'
        else:
            os.mkdir(self.path('ro'))
            os.chmod(self.path('ro'), 0o555)
            target = self.path('ro/out.wav')
        r = Run(['render', 'echorin', self.path('in.wav'), target, '-q'])
        self.assertEqual(r.code, 1)
        self.assertIn(r.err, ['velmora: cannot write %s: %s\n' % (target, why)
                              for why in ['permission denied', 'read-only file system']])


class Json(CliTestCase):
    def test_the_summary_and_meters_as_one_object_that_agrees_with_the_text(self):
        loud = noise(0.5, amplitude=1.0)
        loud[100, 0] = 3.0
        write_wav_float(self.path('in.wav'), loud)
        for effect, meters in [('orvane', 6), ('echorin', 0)]:
            with self.subTest(effect=effect):
                text = self.render(effect, self.path('in.wav'), self.path('t.wav'))
                r = self.render(effect, self.path('in.wav'), self.path('j.wav'), '--json', '-q')
                self.assertEqual(r.out.count('\n'), 1)
                j = json.loads(r.out)
                self.assertEqual(len(j['effects']), 1)
                stage = j['effects'][0]
                self.assertEqual(stage['effect'], effect)
                self.assertEqual(stage['settings'], text.summary('program'))
                self.assertEqual(len(stage['meters']), meters)
                for m in stage['meters']:
                    self.assertIn('%s %.4f' % (m['name'], m['value']), text.summary('meters'))
                self.assertEqual(j['output']['frames'], text.frames_out())
                self.assertEqual(j['input']['frames'], loud.shape[0])
                self.assertEqual((j['input']['bits'], j['input']['float']), (32, True))
                _, _, out = read_wav(self.path('j.wav'))
                self.assertEqual(out.shape[0], j['output']['frames'])
                self.assertEqual(j['tail']['frames'], out.shape[0] - loud.shape[0])
                for c, channel in enumerate(j['channels']):
                    self.assertAlmostEqual(channel['peak'], np.max(np.abs(out[:, c])), places=6)
                    self.assertEqual(channel['clipped'], np.count_nonzero(np.abs(out[:, c]) > 1))
                self.assertEqual(j['channels'][0]['label'], 'L')

    def test_silence_has_no_decibels_and_names_are_escaped(self):
        write_wav16(self.path('q"uiet.wav'), np.zeros((1000, 1), dtype=np.int16))
        r = self.render('mirellon', self.path('q"uiet.wav'), self.path('o.wav'), '--json')
        j = json.loads(r.out)
        self.assertEqual(j['input']['path'], self.path('q"uiet.wav'))
        self.assertEqual(j['channels'], [{'label': 'mono', 'peak': 0, 'peak_dbfs': None,
                                          'clipped': 0}])
        self.assertEqual(j['clipped_means'], 'at 16-bit full scale')


class Units(CliTestCase):
    def setUp(self):
        super().setUp()
        write_wav16(self.path('in.wav'), np.round(noise(0.2) * 32767).astype(np.int16))

    def applied(self, effect, *sets):
        args = []
        for s in sets:
            args += ['--set', s]
        r = self.render(effect, self.path('in.wav'), self.path('out.wav'), '--max-tail', '0',
                        *args)
        return r.summary('program').split(', then ')[1], r.err

    def test_values_with_units_set_the_stored_value_the_panel_reads_so(self):
        self.assertEqual(self.applied('echorin', 'LeftTime=250ms', 'RightRange=2',
                                      'RightTime=0.25s', 'Mix=-6dB', 'LeftSpin=50%')[0],
                         'LeftTime=7500, RightRange=2, RightTime=2500, Mix=-60, LeftSpin=50')
        self.assertEqual(self.applied('mirellon', 'Band3Freq=2.5kHz', 'Band3Gain=-6dB')[0],
                         'Band3Freq=2500, Band3Gain=-240')
        self.assertEqual(self.applied('swirlen', 'Rate=0.5Hz')[0], 'Rate=50')
        self.assertEqual(self.applied('tavelin', 'Threshold=-6dB', 'Release=250ms')[0],
                         'Threshold=-600, Release=25000')
        # Plain integers keep meaning stored values.
        self.assertEqual(self.applied('echorin', 'LeftTime=250')[0], 'LeftTime=250')
        # The sound is that of the stored value.
        self.render('echorin', self.path('in.wav'), self.path('a.wav'), '-q', '--set',
                    'LeftTime=250ms')
        self.render('echorin', self.path('in.wav'), self.path('b.wav'), '-q', '--set',
                    'LeftTime=7500')
        with open(self.path('a.wav'), 'rb') as a, open(self.path('b.wav'), 'rb') as b:
            self.assertEqual(a.read(), b.read())

    def test_beyond_the_range_is_noted_and_a_unit_that_does_not_fit_is_refused(self):
        used, err = self.applied('echorin', 'LeftTime=900ms')
        self.assertEqual(used, 'LeftTime=15000')
        self.assertIn('velmora: note: LeftTime=900ms is out of range 0.1..500.0 ms; using 15000 '
                      '(500.0 ms)', err)
        used, err = self.applied('echorin', 'Mix=-80dB')
        self.assertEqual(used, 'Mix=-599')
        self.assertIn('velmora: note: Mix=-80dB is out of range -59.9..0.0 dB; using -599 '
                      '(-59.9 dB)', err)
        for set_, message in [
                ('LeftTime=2kHz', 'LeftTime is in ms; 0.1 ms is 3 stored steps at range x1'),
                ('Mix=50%', 'Mix is in dB, stored in 0.1 dB steps'),
                ('Bypass=1dB', 'Bypass has no unit; give a stored value from 0 to 1'),
                ('LeftTime=250 parsecs', 'expected FIELD=INTEGER')]:
            r = Run(['render', 'echorin', self.path('in.wav'), self.path('x.wav'), '--set', set_])
            self.assertEqual(r.code, 2, r.err)
            self.assertIn(message, r.err)
            self.assertEqual(r.err.count('\n'), 1)

    def test_params_explains_every_unit_and_shows_every_field(self):
        for effect in ['echorin', 'hallmere', 'swirlen', 'mirellon', 'orvane', 'tavelin']:
            out = self.run_ok('params', effect).out
            table, legend = out.split('\n\n')
            for line in table.splitlines()[2:]:
                self.assertGreaterEqual(len(line.split()), 7, line)
            for meaningless in ['raw time', 'slider step', ' release ', ' attack ']:
                self.assertNotIn(meaningless, table)
            self.assertIn('ms       milliseconds', legend)
        table = self.run_ok('params', 'echorin').out.split('\n\n')[0]
        rows = {l.split()[1]: l for l in table.splitlines()[1:]}
        self.assertEqual(rows['LeftTone'].split()[-2:], ['percent', '100'])
        self.assertIn('ms; 0.1 ms is 3 stored steps', rows['LeftTime'])


class Pipes(CliTestCase):
    def setUp(self):
        super().setUp()
        write_wav16(self.path('in.wav'), np.round(noise(0.5) * 32767).astype(np.int16))
        self.render('echorin', self.path('in.wav'), self.path('file.wav'), '-q')
        with open(self.path('file.wav'), 'rb') as f:
            self.expected = f.read()
        with open(self.path('in.wav'), 'rb') as f:
            self.source = f.read()

    def piped(self, args, data):
        proc = subprocess.run([test_cli.VELMORA] + args, input=data, capture_output=True,
                              timeout=60)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        return proc

    def test_dash_reads_stdin_and_writes_stdout_through_real_pipes(self):
        both = self.piped(['render', 'echorin', '-', '-'], self.source)
        self.assertEqual(both.stdout, self.expected)
        # Without -q the summary goes to stderr, out of the sound's way.
        self.assertIn(b'output:     standard output (WAV, 16-bit PCM', both.stderr)
        self.assertIn(b'input:      standard input', both.stderr)
        out = self.piped(['render', 'echorin', self.path('in.wav'), '-', '--json'], b'')
        self.assertEqual(out.stdout, self.expected)
        self.assertEqual(json.loads(out.stderr)['output']['path'], 'standard output')
        self.piped(['render', 'echorin', '-', self.path('fromin.wav'), '-q'], self.source)
        with open(self.path('fromin.wav'), 'rb') as f:
            self.assertEqual(f.read(), self.expected)
        # Between two sox processes, in another container each way.
        shell = ('sox %s -t flac -b 24 - | %s render mirellon - - --type aiff -q '
                 '--set Band3Gain=-6dB | sox -t aiff - %s'
                 % (self.path('in.wav'), test_cli.VELMORA, self.path('end.wav')))
        subprocess.run(shell, shell=True, check=True, capture_output=True, timeout=60)
        self.assertEqual(sox_info(self.path('end.wav'), '-b'), '24')
        self.render('mirellon', self.path('in.wav'), self.path('ref.wav'), '-q', '-b', '24',
                    '--set', 'Band3Gain=-6dB')
        np.testing.assert_array_equal(read_any(self.path('end.wav')),
                                      read_any(self.path('ref.wav')))
        self.assertEqual([n for n in os.listdir(self.dir) if 'partial' in n], [])

    def test_types_and_failures_on_the_standard_streams(self):
        for kind, name in [('flac', 'flac'), ('caf', 'caf'), ('au', 'au'), ('AIFF', 'aiff')]:
            proc = self.piped(['render', 'echorin', self.path('in.wav'), '-', '-t', kind, '-q'],
                              b'')
            with open(self.path('t.' + name), 'wb') as f:
                f.write(proc.stdout)
            self.assertEqual(sox_info(self.path('t.' + name), '-t'), name)
        # --type wins over a name's extension, as sox's -t does.
        self.render('echorin', self.path('in.wav'), self.path('x.wav'), '-q', '--type', 'caf')
        self.assertEqual(sox_info(self.path('x.wav'), '-t'), 'caf')
        proc = subprocess.run([test_cli.VELMORA, 'render', 'echorin', '-', '-'],
                              input=b'not a sound file', capture_output=True, timeout=60)
        self.assertEqual(proc.returncode, 1)
        self.assertEqual(proc.stdout, b'')
        self.assertEqual(proc.stderr, b'velmora: standard input: cannot read as a sound file: '
                         b'format not recognised\n')
        # Sound is not written to a terminal.
        leader, follower = pty.openpty()
        try:
            proc = subprocess.run([test_cli.VELMORA, 'render', 'echorin', self.path('in.wav'),
                                   '-'], stdout=follower, stderr=subprocess.PIPE, timeout=60)
        finally:
            os.close(follower)
            os.close(leader)
        self.assertEqual(proc.returncode, 2)
        self.assertIn(b'standard output is a terminal; name an OUTPUT file', proc.stderr)
        r = Run(['render', 'echorin', self.path('in.wav'), '-', '--type', 'mp3'])
        self.assertEqual(r.code, 2)
        self.assertIn("--type must be wav, aiff, flac, caf or au, not 'mp3'", r.err)


class Chains(CliTestCase):
    """The rule: a chain's output holds exactly the samples that rendering
    the effects one after another gives, for float files and for 16-bit
    files in and out (there every effect sees 16-bit samples, as filters
    between 16-bit pins do), tails and channel changes included."""

    def setUp(self):
        super().setUp()
        clicks = np.zeros((int(0.6 * RATE), 2))
        clicks[:RATE // 10] = noise(0.1, amplitude=0.5)
        clicks[RATE // 4, :] = 0.9
        write_wav_float(self.path('f2.wav'), clicks)
        write_wav_float(self.path('f1.wav'), clicks[:, :1])
        write_wav16(self.path('i2.wav'), np.round(clicks * 32767).astype(np.int16))

    def one_after_another(self, source, effects, extra=()):
        current = source
        for n, (effect, settings) in enumerate(effects):
            out = self.path('step%d.wav' % n)
            self.render(effect, current, out, '-q', *(list(settings) + list(extra)))
            current = out
        return current

    def chain(self, source, effects, out, extra=()):
        args = ['render', effects[0][0], source, out, '-q'] + list(effects[0][1]) + list(extra)
        for effect, settings in effects[1:]:
            args += [':', effect] + list(settings)
        return self.run_ok(*args)

    def test_a_chain_equals_the_effects_rendered_one_after_another(self):
        cases = [
            ('f2.wav', [('mirellon', ['--set', 'Band3Gain=-6dB']),
                        ('tavelin', ['--set', 'Threshold=-12dB']),
                        ('orvane', ['--set', 'Threshold=-3dB'])]),
            ('f2.wav', [('echorin', ['--set', 'LeftTime=120ms', '--set', 'RightTime=90ms']),
                        ('hallmere', ['--program', '2'])]),
            ('i2.wav', [('echorin', []), ('hallmere', []), ('orvane', [])]),
            ('f1.wav', [('swirlen', ['--set', 'Stereo=0']), ('echorin', []),
                        ('swirlen', ['--mono-out', '2'])]),
            ('f1.wav', [('hallmere', []), ('echorin', ['--set', 'Mix=-6dB'])]),
        ]
        for source, effects in cases:
            names = ' : '.join(e for e, _ in effects)
            with self.subTest(source=source, chain=names):
                chained = self.chain(self.path(source), effects, self.path('chain.wav'))
                expected = self.one_after_another(self.path(source), effects)
                kind_c, _, c = read_wav(self.path('chain.wav'))
                kind_e, _, e = read_wav(expected)
                self.assertEqual(kind_c, kind_e)
                self.assertEqual(c.shape, e.shape)
                self.assertEqual(c.tobytes(), e.tobytes())
                self.assertEqual(chained.out, '')
        # Every effect gets the blocks a file would give it, --block's too.
        effects = [('swirlen', []), ('echorin', []), ('swirlen', [])]
        self.chain(self.path('f2.wav'), effects, self.path('s.wav'), ['--block', '1000'])
        expected = self.one_after_another(self.path('f2.wav'), effects, ['--block', '1000'])
        self.assertEqual(read_wav(self.path('s.wav'))[2].tobytes(), read_wav(expected)[2].tobytes())
        # Where the effects do not depend on the blocks, neither does the chain.
        effects = [('echorin', []), ('tavelin', []), ('hallmere', [])]
        self.chain(self.path('f2.wav'), effects, self.path('b1.wav'), ['--block', '1'])
        self.chain(self.path('f2.wav'), effects, self.path('b2.wav'), ['--block', '100000'])
        self.assertEqual(read_wav(self.path('b1.wav'))[2].tobytes(),
                         read_wav(self.path('b2.wav'))[2].tobytes())

    def test_each_effect_keeps_its_own_settings_preset_and_summary(self):
        r = self.run_ok('render', 'echorin', self.path('f2.wav'), self.path('c.wav'), '--json',
                        '--set', 'LeftSpin=10', '--save-preset', self.path('e.stp'),
                        ':', 'echorin', '--set', 'LeftSpin=70', '--save-preset',
                        self.path('e2.stp'), ':', 'orvane')
        j = json.loads(r.out)
        self.assertEqual([s['effect'] for s in j['effects']], ['echorin', 'echorin', 'orvane'])
        self.assertTrue(j['effects'][0]['settings'].endswith('LeftSpin=10'))
        self.assertTrue(j['effects'][1]['settings'].endswith('LeftSpin=70'))
        self.assertEqual(len(j['effects'][2]['meters']), 6)
        spin = lambda path: test_cli.record_fields(path)[5]
        self.assertEqual((spin(self.path('e.stp')), spin(self.path('e2.stp'))), (10, 70))
        text = self.run_ok('render', 'mirellon', self.path('f2.wav'), self.path('c.wav'),
                           ':', 'tavelin', '--set', 'Ratio=400')
        self.assertEqual(text.summary('effect'),
                         'mirellon (Velmora Mirellon), then tavelin (Velmora Tavelin)')
        self.assertIn('program:    tavelin: 0 "(Default)", then Ratio=400', text.out)
        self.assertIn('meters:     tavelin: meter', text.out)
        # The one-effect form is as it was.
        one = self.run_ok('render', 'echorin', self.path('f2.wav'), self.path('c.wav'))
        self.assertEqual(one.summary('effect'), 'echorin (Velmora Echorin)')

    def test_chains_that_cannot_mean_anything_are_refused(self):
        src, out = self.path('f2.wav'), self.path('x.wav')
        for args, message in [
                ([':', 'hallmere', '--block', '5'],
                 '--block applies to the whole render; give it before the first'),
                ([':'], "a ':' with no EFFECT after it"),
                ([':', 'hallmere', 'echorin'], "'echorin' is one word too many"),
                ([':', 'reverbix'], "unknown effect 'reverbix'"),
                ([':', 'hallmere', '--set', 'LeftSpin=3'], "unknown field 'LeftSpin' for hallmere")]:
            r = Run(['render', 'echorin', src, out] + args)
            self.assertEqual(r.code, 2, r.err)
            self.assertIn(message, r.err)
            self.assertFalse(os.path.exists(out))


if __name__ == '__main__':
    test_cli.VELMORA = os.path.abspath(sys.argv.pop(1))
    unittest.main()
