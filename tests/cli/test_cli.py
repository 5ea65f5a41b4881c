#!/usr/bin/python3
"""End-to-end tests of the velmora renderer: real files in, real files out,
read back and checked with numpy (and sox for the file formats).

usage: test_cli.py PATH_TO_VELMORA [unittest options]
"""

import os
import signal
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import wave

import numpy as np

VELMORA = None
RATE = 44100


# --- files -----------------------------------------------------------------

def write_wav16(path, frames, rate=RATE):
    """frames: int16 array of shape (n, channels)."""
    frames = np.asarray(frames, dtype='<i2')
    with wave.open(path, 'wb') as w:
        w.setnchannels(frames.shape[1])
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(frames.tobytes())


def write_wav_float(path, frames, rate=RATE):
    """frames: float array of shape (n, channels), written as 32-bit float."""
    frames = np.asarray(frames, dtype='<f4')
    channels = frames.shape[1]
    data = frames.tobytes()
    fmt = struct.pack('<HHIIHHH', 3, channels, rate, rate * 4 * channels, 4 * channels, 32, 0)
    fact = struct.pack('<I', frames.shape[0])
    body = (b'WAVE' + b'fmt ' + struct.pack('<I', len(fmt)) + fmt +
            b'fact' + struct.pack('<I', 4) + fact +
            b'data' + struct.pack('<I', len(data)) + data)
    with open(path, 'wb') as f:
        f.write(b'RIFF' + struct.pack('<I', len(body)) + body)


def read_wav(path):
    """Returns (kind, rate, samples) with kind 'int16' or 'float32' and the
    samples as stored, shape (n, channels)."""
    with open(path, 'rb') as f:
        raw = f.read()
    assert raw[:4] == b'RIFF' and raw[8:12] == b'WAVE', path
    pos = 12
    fmt = data = None
    while pos + 8 <= len(raw):
        tag, size = raw[pos:pos + 4], struct.unpack('<I', raw[pos + 4:pos + 8])[0]
        chunk = raw[pos + 8:pos + 8 + size]
        if tag == b'fmt ':
            fmt = chunk
        elif tag == b'data':
            data = chunk
        pos += 8 + size + (size & 1)
    format_tag, channels, rate = struct.unpack('<HHI', fmt[:8])
    bits = struct.unpack('<H', fmt[14:16])[0]
    if format_tag == 0xFFFE:
        format_tag = struct.unpack('<H', fmt[24:26])[0]
    if format_tag == 1 and bits == 16:
        return 'int16', rate, np.frombuffer(data, dtype='<i2').reshape(-1, channels)
    if format_tag == 3 and bits == 32:
        return 'float32', rate, np.frombuffer(data, dtype='<f4').reshape(-1, channels)
    raise AssertionError('%s: unexpected format tag %d, %d bits' % (path, format_tag, bits))


def sox_info(path, flag):
    return subprocess.run(['sox', '--i', flag, path], capture_output=True, text=True,
                          check=True).stdout.strip()


def impulse(seconds, channels=2):
    frames = np.zeros((int(seconds * RATE), channels))
    frames[0, :] = 1.0
    return frames


def record_fields(stp_path):
    """The fields of a preset file's record, after undoing the line-end
    encoding (0x0D 0x0A back to 0x0A)."""
    with open(stp_path, 'rb') as f:
        record = f.read().replace(b'\r\n', b'\n')
    length = struct.unpack('<i', record[:4])[0]
    assert length == len(record), (length, len(record))
    return list(struct.unpack('<%di' % ((length - 20) // 4), record[20:]))


# --- running the tool --------------------------------------------------------

class Run:
    def __init__(self, args):
        proc = subprocess.run([VELMORA] + list(args), capture_output=True, text=True,
                              timeout=60)
        self.code, self.out, self.err = proc.returncode, proc.stdout, proc.stderr

    def summary(self, key):
        for line in self.out.splitlines():
            if line.startswith(key + ':'):
                return line.split(':', 1)[1].strip()
        raise AssertionError('no %r in summary:\n%s' % (key, self.out))

    def frames_out(self):
        return int(self.summary('frames out').split()[0])


class CliTestCase(unittest.TestCase):
    def setUp(self):
        self._dir = tempfile.TemporaryDirectory(prefix='velmora-cli-')
        self.dir = self._dir.name

    def tearDown(self):
        self._dir.cleanup()

    def path(self, name):
        return os.path.join(self.dir, name)

    def run_ok(self, *args):
        r = Run(args)
        self.assertEqual(r.code, 0, 'velmora %s\nstderr: %s' % (' '.join(args), r.err))
        return r

    def render(self, *args):
        return self.run_ok('render', *args)


# --- the rendered sound -------------------------------------------------------

class RenderedSound(CliTestCase):
    def test_impulse_through_default_program(self):
        write_wav_float(self.path('in.wav'), impulse(2.0))
        r = self.render('echorin', self.path('in.wav'), self.path('out.wav'),
                        '--program', '(Default)')
        kind, rate, out = read_wav(self.path('out.wav'))
        self.assertEqual((kind, rate, out.shape[1]), ('float32', RATE, 2))

        # The values the default program must give, worked out from its
        # settings: gain -1.5 dB, delay level -13.6 dB, feedback 30 %, and a
        # raw time of 14520 at range x1 (484.0 ms).
        gain = 10 ** (-15 * 0.005)
        send = gain * 10 ** (-136 * 0.005)
        line = round((14520 // 3) * RATE / 10000)
        self.assertEqual(line, 21344)
        expected = np.zeros(out.shape)
        expected[0, :] = gain
        for k in range(1, out.shape[0] // line + 1):
            expected[k * line, :] = send * 0.3 ** (k - 1)

        for frame, value in [(0, 0.8413951), (21344, 0.1757924), (42688, 0.0527377),
                             (64032, 0.0158213)]:
            np.testing.assert_allclose(out[frame], [value, value], atol=1e-6)
        # Everything else is what the echoes predict, which is silence
        # between them.
        self.assertLess(np.max(np.abs(out - expected)), 1e-6)
        self.assertEqual(np.count_nonzero(np.abs(out) > 1e-6) % 2, 0)

        # The tail went on after the two seconds of input, until the lines
        # held nothing audible any more.
        self.assertGreater(out.shape[0], 88200 + 4 * line)
        self.assertLess(np.max(np.abs(out[-line:])), 1e-4)
        self.assertEqual(r.frames_out(), out.shape[0])
        self.assertNotIn('cut', r.summary('tail'))

    def test_mono_16bit_becomes_stereo_16bit(self):
        rng = np.random.default_rng(7)
        mono = rng.integers(-20000, 20000, size=(RATE // 4, 1), dtype=np.int16)
        write_wav16(self.path('mono.wav'), mono)
        self.render('echorin', self.path('mono.wav'), self.path('out.wav'), '-q')
        self.assertEqual(sox_info(self.path('out.wav'), '-c'), '2')
        self.assertEqual(sox_info(self.path('out.wav'), '-b'), '16')
        self.assertEqual(sox_info(self.path('out.wav'), '-e'), 'Signed Integer PCM')

        kind, _, out = read_wav(self.path('out.wav'))
        self.assertEqual(kind, 'int16')
        np.testing.assert_array_equal(out[:, 0], out[:, 1])
        # Before the first echo the output is the direct signal, -1.5 dB,
        # truncated back to 16 bits.
        direct = np.trunc(mono[:, 0] / 32768.0 * 10 ** (-15 * 0.005) * 32768.0)
        n = len(direct)
        self.assertLessEqual(np.max(np.abs(out[:n, 0] - direct)), 1)

    def test_a_mono_input_follows_the_effects_own_channel_setting(self):
        mono = np.zeros((RATE // 10, 1), dtype=np.int16)
        mono[0, 0] = 10000
        write_wav16(self.path('mono.wav'), mono)
        self.render('swirlen', self.path('mono.wav'), self.path('st.wav'), '-q')
        self.assertEqual(sox_info(self.path('st.wav'), '-c'), '2')
        self.render('swirlen', self.path('mono.wav'), self.path('mo.wav'), '-q',
                    '--set', 'Stereo=0')
        self.assertEqual(sox_info(self.path('mo.wav'), '-c'), '1')
        self.render('swirlen', self.path('mono.wav'), self.path('forced.wav'), '-q',
                    '--set', 'Stereo=0', '--mono-out', '2')
        self.assertEqual(sox_info(self.path('forced.wav'), '-c'), '2')
        # Mono output carries what the stereo output's left side carries.
        _, _, st = read_wav(self.path('st.wav'))
        _, _, mo = read_wav(self.path('mo.wav'))
        np.testing.assert_array_equal(mo[:, 0], st[:, 0])

    def test_float_stays_float_and_keeps_values_beyond_full_scale(self):
        frames = impulse(0.5)
        frames[100, :] = [3.0, -3.0]  # well over full scale: no clipping on the float path
        write_wav_float(self.path('in.wav'), frames)
        self.render('echorin', self.path('in.wav'), self.path('out.wav'), '--set', 'Mix=0',
                    '--set', 'Gain=0', '--max-tail', '0', '-q')
        self.assertEqual(sox_info(self.path('out.wav'), '-e'), 'Floating Point PCM')
        kind, _, out = read_wav(self.path('out.wav'))
        self.assertEqual(kind, 'float32')
        np.testing.assert_allclose(out[100], [3.0, -3.0], rtol=1e-6)

    def test_output_container_follows_extension(self):
        write_wav16(self.path('in.wav'), np.full((1000, 2), 1000, dtype=np.int16))
        self.render('echorin', self.path('in.wav'), self.path('out.aiff'), '-q')
        self.assertEqual(sox_info(self.path('out.aiff'), '-t'), 'aiff')
        self.render('echorin', self.path('in.wav'), self.path('out.flac'), '-q')
        self.assertEqual(sox_info(self.path('out.flac'), '-t'), 'flac')
        # No extension: the input's container.
        self.render('echorin', self.path('in.wav'), self.path('out'), '-q')
        self.assertEqual(sox_info(self.path('out'), '-t'), 'wav')
        # An extension that names no format written is refused, listing them.
        for name in ['out.mp3', 'out.ogg', 'out.raw', 'out.txt', 'out.audio']:
            r = Run(['render', 'echorin', self.path('in.wav'), self.path(name), '-q'])
            self.assertEqual(r.code, 2, r.err)
            self.assertEqual(r.err, "velmora: %s: cannot write '%s' files; the output formats "
                             "are .wav, .aiff (.aif), .flac, .caf and .au (.snd)\n"
                             % (self.path(name), name[3:]))
            self.assertFalse(os.path.exists(self.path(name)))
        r = Run(['generate', self.path('tone.mp3')])
        self.assertEqual(r.code, 2, r.err)
        self.assertFalse(os.path.exists(self.path('tone.mp3')))

    def test_tail_is_limited_by_max_tail(self):
        write_wav_float(self.path('in.wav'), impulse(0.2))
        endless = ['--set', 'LeftSpin=100', '--set', 'RightSpin=100']
        r = self.render('echorin', self.path('in.wav'), self.path('cut.wav'), *endless,
                        '--max-tail', '0.5')
        _, _, out = read_wav(self.path('cut.wav'))
        self.assertEqual(out.shape[0], int(0.2 * RATE) + RATE // 2)
        self.assertIn('cut', r.summary('tail'))
        self.assertTrue(r.summary('tail').startswith('%d frames' % (RATE // 2)))
        # With full feedback the echo is still there when the tail is cut.
        self.assertGreater(np.max(np.abs(out[-RATE // 4:])), 0.1)

        self.render('echorin', self.path('in.wav'), self.path('none.wav'), *endless,
                    '--max-tail', '0', '-q')
        _, _, out = read_wav(self.path('none.wav'))
        self.assertEqual(out.shape[0], int(0.2 * RATE))

    def test_block_sizes_give_identical_output(self):
        rng = np.random.default_rng(3)
        noise = rng.integers(-12000, 12000, size=(int(0.3 * RATE), 1), dtype=np.int16)
        write_wav16(self.path('in.wav'), noise)
        outputs = []
        for block in ('1', '7', '4096'):
            name = self.path('out-%s.wav' % block)
            r = self.render('echorin', self.path('in.wav'), name, '--block', block,
                            '--max-tail', '1')
            self.assertIn('cut', r.summary('tail'))
            outputs.append(read_wav(name)[2])
        self.assertEqual(outputs[0].shape, (int(1.3 * RATE), 2))
        for other in outputs[1:]:
            np.testing.assert_array_equal(outputs[0], other)


# --- settings and presets -------------------------------------------------------

class Settings(CliTestCase):
    def setUp(self):
        super().setUp()
        write_wav_float(self.path('in.wav'), impulse(0.6))

    def test_saved_preset_renders_the_same_and_round_trips(self):
        self.render('echorin', self.path('in.wav'), self.path('a.wav'), '--set', 'LeftSpin=10',
                    '--set', 'RightTime=9000', '--save-preset', self.path('a.stp'), '-q')
        # The record is 76 bytes; the field value 10 is a 0x0A byte, stored
        # as 0x0D 0x0A.
        self.assertEqual(os.path.getsize(self.path('a.stp')), 77)
        fields = record_fields(self.path('a.stp'))
        self.assertEqual((fields[5], fields[4]), (10, 9000))

        self.render('echorin', self.path('in.wav'), self.path('b.wav'),
                    '--preset', self.path('a.stp'), '--save-preset', self.path('b.stp'), '-q')
        np.testing.assert_array_equal(read_wav(self.path('a.wav'))[2],
                                      read_wav(self.path('b.wav'))[2])
        with open(self.path('a.stp'), 'rb') as a, open(self.path('b.stp'), 'rb') as b:
            self.assertEqual(a.read(), b.read())

    def test_settings_apply_in_order(self):
        # Program, then preset, then --set: the last word wins.
        self.render('echorin', self.path('in.wav'), self.path('p.wav'), '--program', '1',
                    '--set', 'Gain=50', '--save-preset', self.path('p.stp'), '-q')
        r = self.render('echorin', self.path('in.wav'), self.path('q.wav'), '--program', '0',
                        '--preset', self.path('p.stp'), '--set', 'Gain=-30',
                        '--save-preset', self.path('q.stp'))
        fields = record_fields(self.path('q.stp'))
        self.assertEqual(fields[9], -30)
        self.assertEqual((fields[3], fields[10]), (15000, 1))  # from "1 second delay"
        self.assertIn('Gain=-30', r.summary('program'))

    def test_out_of_range_value_is_clamped_with_a_note(self):
        r = self.render('echorin', self.path('in.wav'), self.path('out.wav'),
                        '--set', 'LeftTime=0', '--set', 'Gain=999',
                        '--save-preset', self.path('c.stp'))
        self.assertIn('velmora: note: LeftTime=0 is out of range 1..15000; using 1', r.err)
        self.assertIn('velmora: note: Gain=999 is out of range -200..200; using 200', r.err)
        fields = record_fields(self.path('c.stp'))
        self.assertEqual((fields[3], fields[9]), (1, 200))


# --- failures -----------------------------------------------------------------

class Failures(CliTestCase):
    def setUp(self):
        super().setUp()
        write_wav_float(self.path('in.wav'), impulse(0.1))
        self.run_ok('render', 'echorin', self.path('in.wav'), self.path('ok.wav'),
                    '--save-preset', self.path('good.stp'), '-q')
        with open(self.path('notes.wav'), 'w') as f:
            f.write('not a sound file\n' * 20)
        write_wav16(self.path('in3.wav'), np.zeros((100, 3), dtype=np.int16))
        with open(self.path('good.stp'), 'rb') as f:
            good = f.read()
        with open(self.path('damaged.stp'), 'wb') as f:
            f.write(good[:40])
        other = bytearray(good)
        other[4] ^= 0x01  # another plug-in's identifier
        with open(self.path('other.stp'), 'wb') as f:
            f.write(bytes(other))

    def assert_fails(self, args, code, message, output):
        r = Run(args)
        self.assertEqual(r.code, code, r.err)
        lines = r.err.splitlines()
        self.assertEqual(len(lines), 1, r.err)
        self.assertTrue(lines[0].startswith('velmora: '), lines[0])
        self.assertIn(message, lines[0])
        self.assertFalse(os.path.exists(output), 'output left behind')
        leftovers = [n for n in os.listdir(self.dir) if 'partial' in n or n.endswith('.tmp')]
        self.assertEqual(leftovers, [])

    def test_each_failure_is_one_line_and_leaves_no_output(self):
        out = self.path('out.wav')
        src = self.path('in.wav')
        cases = [
            (['render', 'echorin', self.path('missing.wav'), out], 1, 'no such file'),
            (['render', 'echorin', self.path('notes.wav'), out], 1,
             'cannot read as a sound file'),
            (['render', 'echorin', self.path('in3.wav'), out], 1, '3 channels'),
            (['render', 'reverbix', src, out], 2, "unknown effect 'reverbix'"),
            (['render', 'echorin', src, out, '--set', 'LeftSpinn=3'], 2, 'LeftSpin,'),
            (['render', 'echorin', src, out, '--set', 'LeftSpin:3'], 2, 'FIELD=INTEGER'),
            (['render', 'echorin', src, out, '--set', 'LeftSpin=3.5'], 2, 'FIELD=INTEGER'),
            (['render', 'echorin', src, out, '--program', 'Hall'], 2, '"1 second delay"'),
            (['render', 'echorin', src, out, '--block', '0'], 2, '--block'),
            (['render', 'echorin', src, out, '--preset', self.path('damaged.stp')], 1,
             'damaged.stp: Invalid Preset'),
            (['render', 'echorin', src, out, '--preset', self.path('other.stp')], 1,
             'other.stp: Invalid Preset'),
            (['render', 'echorin', src, out, '--preset', self.path('nowhere.stp')], 1,
             'Error opening file'),
            (['render', 'echorin', src, self.path('out.flac')], 1, 'FLAC'),
            (['render', 'echorin', src, os.path.join(self.dir, 'no', 'dir', 'out.wav')], 1,
             'cannot write'),
            (['render', 'echorin', src], 2, 'missing'),
            (['generate', out, '--channels', '5'], 2, '--channels'),
        ]
        for args, code, message in cases:
            with self.subTest(args=' '.join(args[3:] if len(args) > 3 else args)):
                target = self.path('out.flac') if args[-1].endswith('.flac') else out
                self.assert_fails(args, code, message, target)

    def test_failed_save_leaves_no_output(self):
        self.assert_fails(['render', 'echorin', self.path('in.wav'), self.path('out.wav'),
                           '--save-preset', os.path.join(self.dir, 'no', 'x.stp')],
                          1, 'x.stp', self.path('out.wav'))

    def test_termination_removes_the_partial_file(self):
        for sig in [signal.SIGTERM, signal.SIGINT, signal.SIGHUP]:
            with self.subTest(signal=sig.name):
                self.assertEqual(self.interrupted_render(sig), -sig)
                self.assertEqual(sorted(n for n in os.listdir(self.dir)
                                        if n.startswith('slow')), [])

    def test_an_ignored_hangup_stays_ignored(self):
        # As under nohup: the render goes on and finishes its file.
        code = self.interrupted_render(signal.SIGHUP, ignore_hangup=True, then_kill=False)
        self.assertEqual(code, 0)
        self.assertTrue(os.path.exists(self.path('slow.wav')))

    def interrupted_render(self, sig, ignore_hangup=False, then_kill=True):
        """Starts a slow render, sends sig once it writes; returns its exit."""
        # Full feedback and tiny blocks make a render slow enough to catch;
        # without then_kill the tail ends after a second or two.
        tail = '3600' if then_kill else '200'
        def ignore():
            signal.signal(signal.SIGHUP, signal.SIG_IGN)
        proc = subprocess.Popen([VELMORA, 'render', 'echorin', self.path('in.wav'),
                                 self.path('slow.wav'), '--set', 'LeftSpin=100',
                                 '--max-tail', tail, '--block', '1', '-q'],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                preexec_fn=ignore if ignore_hangup else None)
        try:
            partial = self.path('slow.wav.partial-%d' % proc.pid)
            deadline = time.time() + 10
            while not os.path.exists(partial) and time.time() < deadline:
                time.sleep(0.01)
            self.assertTrue(os.path.exists(partial), 'the render never started writing')
            proc.send_signal(sig)
            return proc.wait(timeout=60)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()


# --- the other commands ----------------------------------------------------------

class Commands(CliTestCase):
    def test_help_goes_to_stdout(self):
        for args in (['--help'], ['-h'], ['help'], ['render', '--help'], ['help', 'demo']):
            with self.subTest(args=args):
                r = self.run_ok(*args)
                self.assertTrue(r.out.startswith('usage: velmora'), r.out)
                self.assertEqual(r.err, '')
        self.assertIn('--max-tail', self.run_ok('render', '--help').out)

    def test_params_table(self):
        out = self.run_ok('params', 'echorin').out
        table = out.split('\n\n')[0]  # the legend of units follows
        rows = {line.split()[1]: line.split() for line in table.splitlines()[2:]}
        self.assertEqual(len(rows), 14)
        self.assertEqual(rows['LeftTime'][2:5], ['1', '15000', '14520'])
        self.assertEqual(rows['LeftTime'][-1], '484.0')  # as the panel shows it
        self.assertEqual(rows['Gain'][-1], '-1.5')

    def test_generate_is_deterministic(self):
        self.run_ok('generate', self.path('a.wav'))
        self.run_ok('generate', self.path('b.wav'))
        with open(self.path('a.wav'), 'rb') as a, open(self.path('b.wav'), 'rb') as b:
            self.assertEqual(a.read(), b.read())
        kind, rate, samples = read_wav(self.path('a.wav'))
        self.assertEqual((kind, rate, samples.shape), ('int16', 44100, (4 * 44100, 2)))
        peak = np.max(np.abs(samples)) / 32768.0
        self.assertTrue(0.45 < peak <= 0.5, peak)
        self.assertFalse(np.any(samples[-RATE // 2:]))  # silence at the end

        self.run_ok('generate', self.path('f.wav'), '--float', '--channels', '1',
                    '--rate', '48000', '--seconds', '0.5')
        kind, rate, samples = read_wav(self.path('f.wav'))
        self.assertEqual((kind, rate, samples.shape), ('float32', 48000, (24000, 1)))

    def test_demo_writes_one_file_per_program(self):
        demo = self.path('demo')
        r = self.run_ok('demo', demo)
        effects = [line.split()[0] for line in self.run_ok('list').out.splitlines()[1:]]
        self.assertIn('echorin', effects)
        expected = 0
        for effect in effects:
            programs = self.run_ok('programs', effect).out.splitlines()
            for line in programs:
                index = line.split()[0]
                matches = [n for n in os.listdir(demo)
                           if n.startswith('%s-%s-' % (effect, index)) and n.endswith('.wav')]
                self.assertEqual(len(matches), 1, (effect, line, matches))
                expected += 1
        self.assertIn('echorin-0-default.wav', os.listdir(demo))
        self.assertEqual(len(os.listdir(demo)), expected + 1)  # and input.wav
        self.assertEqual(r.out.count('effect:'), expected)

        _, _, source = read_wav(os.path.join(demo, 'input.wav'))
        _, _, rendered = read_wav(os.path.join(demo, 'echorin-1-1-second-delay.wav'))
        self.assertGreater(rendered.shape[0], source.shape[0] + RATE)


if __name__ == '__main__':
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    VELMORA = os.path.abspath(sys.argv.pop(1))
    unittest.main()
