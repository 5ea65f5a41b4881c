#!/usr/bin/python3
"""The LV2 bundle through real LV2 tools: its description read by serdi,
lv2ls and lv2info; its output compared bit for bit with the renderer's, from
lv2apply (one frame per call) and from a lilv host of our own (N-frame
blocks); its state and presets through lilv; its latency and meters.

usage: test_lv2.py VELMORA BLOCK_HOST LV2_DIR BUILD_DIR [unittest options]

LV2_DIR is the folder holding velmora.lv2; LV2_PATH is set to it alone.
BUILD_DIR is the tree cmake --install installs from.
"""

import os
import re
import subprocess
import sys
import tempfile
import unittest

import numpy as np

VELMORA = HOST = LV2_DIR = BUILD_DIR = None

EFFECTS = ['echorin', 'hallmere', 'swirlen', 'mirellon', 'orvane', 'tavelin']
# The effects whose records are kept as they are in preset files (the
# others' are written as a text-mode file writes them).
RECORDS_AS_IS = {'orvane', 'tavelin'}

# Two settings beside the default for each effect: the renderer's stored
# integers, and the same settings as an LV2 host sends them, in the units
# the panel reads.
SETTINGS = {
    'echorin': [
        ({'Mix': -60, 'LeftDelayLevel': -200, 'LeftSpin': 70, 'RightTone': 40, 'Gain': 30},
         {'Mix': -6.0, 'LeftDelayLevel': -20.0, 'LeftSpin': 70, 'RightTone': 40, 'Gain': 3.0}),
        ({'RightRange': 2, 'RightDelayLevel': -600, 'LeftTime': 7500},
         {'RightRange': 2, 'RightTime': 1452.0, 'RightDelayLevel': -60.0, 'LeftTime': 250.0}),
    ],
    'hallmere': [
        ({'Decay': 80, 'RoomSize': 120, 'Verb': -100, 'Predelay': 10},
         {'Decay': 80, 'RoomSize': 120, 'Verb': -10.0, 'Predelay': 10}),
        ({'Bits': 1, 'Damping': 70, 'Dry': -600, 'Input': 30},
         {'Bits': 1, 'Damping': 70, 'Dry': -60.0, 'Input': 3.0}),
    ],
    'swirlen': [
        ({'Dry': -100, 'Wet': -30, 'Feedback': 30, 'Enhance': 1, 'Frequency': 200},
         {'Dry': -10.0, 'Wet': -3.0, 'Feedback': 30, 'Enhance': 1, 'Frequency': 200}),
        ({'Depth': 20, 'DryInvert': 1, 'Gain': 60, 'Rate': 250},
         {'Depth': 2.0, 'DryInvert': 1, 'Gain': 6.0, 'Rate': 2.5}),
    ],
    'mirellon': [
        ({'InputGain': -60, 'Band2Freq': 300, 'Band2Width': 20, 'Band3Gain': 240},
         {'InputGain': -6.0, 'Band2Freq': 300, 'Band2Width': 2.0, 'Band3Gain': 6.0}),
        ({'OutputGain': 30, 'LowShelfGain': 100, 'HighShelfOn': 0, 'Band5Freq': 2500},
         {'OutputGain': 3.0, 'LowShelfGain': 2.5, 'HighShelfOn': 0, 'Band5Freq': 2500}),
    ],
    'orvane': [
        ({'Threshold': -600, 'Release': 1000, 'Ceiling': -100},
         {'Threshold': -6.0, 'Release': 10.0, 'Ceiling': -1.0}),
        ({'Knee': 1, 'Threshold': -1000, 'Dither': 0},
         {'Knee': 1, 'Threshold': -10.0, 'Dither': 0}),
    ],
    'tavelin': [
        ({'Ratio': 400, 'Threshold': -2000, 'Attack': 1000, 'Release': 20000},
         {'Ratio': 4.0, 'Threshold': -20.0, 'Attack': 10.0, 'Release': 200.0}),
        ({'Knee': 1, 'Detector': 0, 'InputGain': 600, 'Wall': 1},
         {'Knee': 1, 'Detector': 0, 'InputGain': 6.0, 'Wall': 1}),
    ],
}


def variants(effect):
    """(URI, input channels, the renderer's --mono-out or None) of each plug-in."""
    base = 'urn:velmora:' + effect
    if effect in ('echorin', 'hallmere'):
        return [(base, 2, None), (base + ':mono-in', 1, None)]
    if effect == 'swirlen':
        return [(base, 2, None), (base + ':mono', 1, '1'), (base + ':mono-in', 1, '2')]
    return [(base, 2, None), (base + ':mono', 1, None)]


def env():
    e = dict(os.environ)
    e['LV2_PATH'] = LV2_DIR
    return e


def run(args, **kw):
    return subprocess.run(args, capture_output=True, text=True, env=env(), timeout=300, **kw)


def checked(args):
    r = run(args)
    if r.returncode != 0:
        raise AssertionError('%s failed (%d): %s' % (' '.join(args), r.returncode, r.stderr))
    return r.stdout


def write_float_wav(path, frames, rate):
    frames = np.asarray(frames, dtype='<f4')
    if frames.ndim == 1:
        frames = frames[:, None]
    channels = frames.shape[1]
    data = frames.tobytes()
    fmt = (b'fmt ' + (18).to_bytes(4, 'little') + (3).to_bytes(2, 'little') +
           channels.to_bytes(2, 'little') + rate.to_bytes(4, 'little') +
           (rate * 4 * channels).to_bytes(4, 'little') + (4 * channels).to_bytes(2, 'little') +
           (32).to_bytes(2, 'little') + (0).to_bytes(2, 'little'))
    with open(path, 'wb') as f:
        f.write(b'RIFF' + (4 + len(fmt) + 8 + len(data)).to_bytes(4, 'little') + b'WAVE')
        f.write(fmt + b'data' + len(data).to_bytes(4, 'little') + data)


def read_float_wav(path):
    """Samples as raw 32-bit words (n, channels), so NaNs and signed zeros
    compare exactly."""
    blob = open(path, 'rb').read()
    pos = 12
    channels = None
    while pos + 8 <= len(blob):
        tag, size = blob[pos:pos + 4], int.from_bytes(blob[pos + 4:pos + 8], 'little')
        body = blob[pos + 8:pos + 8 + size]
        if tag == b'fmt ':
            assert int.from_bytes(body[0:2], 'little') in (3, 0xFFFE), path + ' is not float'
            channels = int.from_bytes(body[2:4], 'little')
        elif tag == b'data':
            words = np.frombuffer(body, dtype='<u4')
            return words.reshape(-1, channels)
        pos += 8 + size + (size & 1)
    raise AssertionError(path + ': no data')


def test_signal(rate, channels, seconds=0.4):
    """A tone with noise, a burst that stops, silence and a loud click: the
    limiters limit, the delays and reverb have something to repeat."""
    rng = np.random.default_rng(rate + channels)
    n = int(rate * seconds)
    t = np.arange(n) / rate
    left = 0.5 * np.sin(2 * np.pi * 440 * t) + 0.2 * rng.standard_normal(n)
    right = 0.3 * np.sin(2 * np.pi * 97 * t) * (t < seconds / 2)
    left[n // 2:n // 2 + 50] = 0
    right[n * 3 // 4] = 0.99
    x = np.stack([left, right], 1) if channels == 2 else left[:, None]
    return x.astype(np.float32)


def record_from_preset(effect, path):
    data = open(path, 'rb').read()
    return data if effect in RECORDS_AS_IS else data.replace(b'\r\n', b'\n')



def field_rows(listing):
    """The rows of `velmora params`, up to the blank line before its legend."""
    rows = []
    for line in listing[2:]:
        if not line.strip():
            break
        rows.append(line)
    return rows

class LV2Case(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.dir = cls.tmp.name
        cls.inputs = {}
        for rate in (44100, 48000):
            for channels in (1, 2):
                path = os.path.join(cls.dir, 'in%d_%d.wav' % (rate, channels))
                write_float_wav(path, test_signal(rate, channels), rate)
                cls.inputs[rate, channels] = path

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def path(self, name):
        return os.path.join(self.dir, name)

    def render(self, effect, inp, out, block, stored, mono_out, save_preset=None):
        args = [VELMORA, 'render', effect, inp, out, '--block', str(block), '-q']
        for k, v in stored.items():
            args += ['--set', '%s=%d' % (k, v)]
        if mono_out:
            args += ['--mono-out', mono_out]
        if save_preset:
            args += ['--save-preset', save_preset]
        checked(args)

    def assertSameOverInput(self, lv2_out, rendered, what):
        a = read_float_wav(lv2_out)
        b = read_float_wav(rendered)
        self.assertEqual(a.shape[1], b.shape[1], what + ': channels')
        self.assertGreaterEqual(len(b), len(a), what + ': the renderer gave fewer frames')
        b = b[:len(a)]
        if not np.array_equal(a, b):
            first = int(np.argwhere((a != b).any(axis=1))[0][0])
            self.fail('%s: differs from frame %d of %d' % (what, first, len(a)))
        if os.environ.get('VELMORA_LV2_VERBOSE'):
            print('%s: %d frames x %d identical' % (what, len(a), a.shape[1]), file=sys.stderr)


class DescriptionTest(LV2Case):
    def test_every_file_parses_as_turtle(self):
        bundle = os.path.join(LV2_DIR, 'velmora.lv2')
        files = sorted(f for f in os.listdir(bundle) if f.endswith('.ttl'))
        self.assertIn('manifest.ttl', files)
        self.assertEqual(len(files), 1 + 13 + 6)
        for f in files:
            r = run(['serdi', '-q', '-i', 'turtle', os.path.join(bundle, f)])
            self.assertEqual(r.returncode, 0, f + ': ' + r.stderr)
            self.assertGreater(len(r.stdout.splitlines()), 5, f)

    def test_lv2ls_lists_every_plugin(self):
        listed = checked(['lv2ls']).split()
        expected = [uri for e in EFFECTS for uri, _, _ in variants(e)]
        self.assertEqual(sorted(listed), sorted(expected))

    def test_cmake_install_puts_a_working_bundle_under_the_prefix(self):
        prefix = self.path('prefix')
        checked(['cmake', '--install', BUILD_DIR, '--prefix', prefix])
        installed = os.path.join(prefix, 'lib', 'lv2')
        self.assertEqual(sorted(os.listdir(os.path.join(installed, 'velmora.lv2'))),
                         sorted(os.listdir(os.path.join(LV2_DIR, 'velmora.lv2'))))
        e = env()
        e['LV2_PATH'] = installed
        out = self.path('installed.wav')
        r = subprocess.run(['lv2apply', '-i', self.inputs[44100, 2], '-o', out,
                            'urn:velmora:mirellon'], env=e, capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(read_float_wav(out).shape, (int(44100 * 0.4), 2))
        # The binary needs nothing beyond the C library, libm and the loader.
        needed = re.findall(r'\(NEEDED\)\s+Shared library: \[(\S+)\]',
                            checked(['readelf', '-d', os.path.join(installed, 'velmora.lv2',
                                                                   'velmora.so')]))
        self.assertIn('libc.so.6', needed)
        self.assertLessEqual(set(needed), {'libc.so.6', 'libm.so.6', 'ld-linux-x86-64.so.2'})

    def test_lv2info_shows_fields_presets_and_units(self):
        for effect in EFFECTS:
            fields = [line.split()[1] for line in checked([VELMORA, 'params', effect]).splitlines()
                      if re.match(r'\s*\d+\s', line)]
            programs = [line.split(None, 1)[1].strip()
                        for line in checked([VELMORA, 'programs', effect]).splitlines()
                        if re.match(r'\s*\d+\s', line)]
            for uri, channels, _ in variants(effect):
                info = checked(['lv2info', uri])
                symbols = re.findall(r'Symbol:\s+(\S+)', info)
                audio = ['in'] if channels == 1 else ['in_l', 'in_r']
                self.assertEqual(symbols[:len(audio)], audio, uri)
                self.assertEqual([s for s in symbols if s in fields], fields, uri)
                presets = info.split('Presets:')[1].split('Port 0:')[0].split('\n')
                presets = [p.strip() for p in presets if p.strip()]
                self.assertEqual(sorted(presets), sorted(programs), uri)
                self.assertIn('Extension Data:    http://lv2plug.in/ns/ext/state#interface', info)
                self.assertEqual('Has latency:       yes' in info, effect == 'orvane', uri)
            # Units, as the triples say them, against the unit the renderer
            # lists for each field.
            triples = checked(['serdi', '-o', 'ntriples', '-i', 'turtle',
                               os.path.join(LV2_DIR, 'velmora.lv2', effect + '.ttl')])
            symbol_of, unit_of = {}, {}
            for subject, predicate, obj in re.findall(r'^(\S+) <([^>]+)> (.+) \.$', triples, re.M):
                if predicate.endswith('lv2core#symbol'):
                    symbol_of[subject] = obj.strip('"')
                elif predicate.endswith('units#unit'):
                    unit_of[subject] = re.split('[#:]', obj.strip('<>'))[-1]
            units = {symbol_of[n]: u for n, u in unit_of.items()}
            listing = checked([VELMORA, 'params', effect]).splitlines()
            column, end = listing[1].index('UNIT'), listing[1].index('SHOWN')
            expected = {'dB': 'db', 'percent': 'pc', 'Hz': 'hz', 'ms': 'ms', 'octaves': 'oct'}
            for line in field_rows(listing):
                name = line.split()[1]
                unit = re.split('[,;]', line[column:end].strip())[0]
                if unit in expected:
                    self.assertEqual(units.get(name), expected[unit], '%s %s' % (effect, name))

    def test_ports_read_as_the_panel_shows(self):
        # A sample of ports against the renderer's own listing of what the
        # panel shows for each default.
        for effect in EFFECTS:
            # Where the panel shows no text the port holds the stored integer.
            shown = {}
            listing = checked([VELMORA, 'params', effect]).splitlines()
            column = listing[1].index('SHOWN')
            for line in field_rows(listing):
                cells = line.split()
                shown[cells[1]] = line[column:].strip() or cells[4]
            info = checked(['lv2info', 'urn:velmora:' + effect])
            for block in re.split(r'\n\tPort \d+:', info):
                sym = re.search(r'Symbol:\s+(\S+)', block)
                default = re.search(r'Default:\s+(\S+)', block)
                if not sym or not default or sym.group(1) not in shown:
                    continue
                labels = re.findall(r'= "([^"]*)"', block)
                if shown[sym.group(1)] in labels:
                    continue  # a selector: the port holds the setting, named by the word
                try:
                    value = float(shown[sym.group(1)])
                except ValueError:
                    continue  # a word: a switch
                self.assertAlmostEqual(float(default.group(1)), value, places=4,
                                       msg='%s %s' % (effect, sym.group(1)))


class IdentityTest(LV2Case):
    """The same bytes as the renderer, for every plug-in, both rates, three
    settings: lv2apply one frame per call, our host in blocks."""

    def compare(self, effect, use_lv2apply):
        for uri, channels, mono_out in variants(effect):
            for rate in (44100, 48000):
                inp = self.inputs[rate, channels]
                for n, (stored, values) in enumerate([({}, {})] + SETTINGS[effect]):
                    block = 1 if use_lv2apply else (64, 1000, 4096)[n]
                    what = '%s at %d, setting %d, %s' % (uri, rate, n, 'lv2apply' if use_lv2apply
                                                          else 'blocks of %d' % block)
                    rendered = self.path('r.wav')
                    self.render(effect, inp, rendered, block, stored, mono_out)
                    out = self.path('l.wav')
                    if use_lv2apply:
                        args = ['lv2apply', '-i', inp, '-o', out]
                        for k, v in values.items():
                            args += ['-c', k, repr(float(v))]
                        checked(args + [uri])
                    else:
                        args = [HOST, uri, inp, out, '--block', str(block)]
                        for k, v in values.items():
                            args += ['--set', '%s=%r' % (k, float(v))]
                        checked(args)
                    self.assertSameOverInput(out, rendered, what)

    def test_lv2apply_equals_block_one(self):
        for effect in EFFECTS:
            with self.subTest(effect=effect):
                self.compare(effect, True)

    def test_block_host_equals_block_n(self):
        for effect in EFFECTS:
            with self.subTest(effect=effect):
                self.compare(effect, False)

    def test_without_the_options_blocks_still_match(self):
        # A host that names no block length still gets every frame, in the
        # blocks it asked for.
        inp = self.inputs[48000, 2]
        for effect in EFFECTS:
            rendered, out = self.path('r.wav'), self.path('l.wav')
            self.render(effect, inp, rendered, 3000, {}, None)
            checked([HOST, 'urn:velmora:' + effect, inp, out, '--block', '3000', '--no-options'])
            self.assertSameOverInput(out, rendered, effect + ' without options')

    def test_non_finite_input_is_taken_as_the_renderer_takes_it(self):
        x = test_signal(44100, 2, 0.2)
        x[100, 0] = np.nan
        x[2000, 1] = np.inf
        x[2001:2010, 0] = -np.inf
        inp = self.path('nonfinite.wav')
        write_float_wav(inp, x, 44100)
        for effect in EFFECTS:
            rendered, out = self.path('r.wav'), self.path('l.wav')
            self.render(effect, inp, rendered, 256, {}, None)
            checked([HOST, 'urn:velmora:' + effect, inp, out, '--block', '256'])
            self.assertSameOverInput(out, rendered, effect + ' with NaN and infinity')
            self.assertTrue(np.isfinite(read_float_wav(out).view('<f4')).all(), effect)


class StateTest(LV2Case):
    def test_state_saved_and_restored_through_lilv_is_the_record(self):
        for effect in EFFECTS:
            stored, values = SETTINGS[effect][0]
            inp = self.inputs[44100, 2]
            stp = self.path(effect + '.stp')
            self.render(effect, inp, self.path('r.wav'), 4096, stored, None, save_preset=stp)
            expected = record_from_preset(effect, stp)
            state_dir = self.path(effect + '-state')
            args = [HOST, 'urn:velmora:' + effect, inp, self.path('l.wav'),
                    '--state-dir', state_dir, '--record-out', self.path('saved.rec')]
            for k, v in values.items():
                args += ['--set', '%s=%r' % (k, float(v))]
            checked(args)
            self.assertEqual(open(self.path('saved.rec'), 'rb').read(), expected, effect)
            # A fresh instance restored from the saved state, its ports left
            # at their defaults, holds the same record.
            checked([HOST, 'urn:velmora:' + effect, inp, self.path('l2.wav'),
                     '--restore-dir', state_dir, '--record-out', self.path('restored.rec')])
            self.assertEqual(open(self.path('restored.rec'), 'rb').read(), expected, effect)

    def test_foreign_or_damaged_record_is_refused_and_changes_nothing(self):
        inp = self.inputs[44100, 2]
        defaults = {}
        records = {}
        for effect in EFFECTS:
            stp = self.path(effect + '-d.stp')
            stored, _ = SETTINGS[effect][0]
            self.render(effect, inp, self.path('r.wav'), 4096, stored, None, save_preset=stp)
            records[effect] = record_from_preset(effect, stp)
            self.render(effect, inp, self.path('r.wav'), 4096, {}, None, save_preset=stp)
            defaults[effect] = record_from_preset(effect, stp)
        for effect in EFFECTS:
            other = EFFECTS[(EFFECTS.index(effect) + 1) % len(EFFECTS)]
            good = records[effect]
            wrong_id = bytearray(good)
            wrong_id[4] ^= 0xFF
            for name, blob in [('another effect', records[other]), ('cut short', good[:-4]),
                               ('wrong identifier', bytes(wrong_id)), ('empty', b'')]:
                path = self.path('bad.rec')
                open(path, 'wb').write(blob)
                out = checked([HOST, 'urn:velmora:' + effect, inp, self.path('l.wav'),
                               '--restore-record', path, '--record-out', self.path('after.rec')])
                self.assertNotIn('restore=0', out, '%s: %s accepted' % (effect, name))
                self.assertEqual(open(self.path('after.rec'), 'rb').read(), defaults[effect],
                                 '%s: %s changed the settings' % (effect, name))
            # The good one is taken.
            path = self.path('good.rec')
            open(path, 'wb').write(good)
            out = checked([HOST, 'urn:velmora:' + effect, inp, self.path('l.wav'),
                           '--restore-record', path, '--record-out', self.path('after.rec')])
            self.assertIn('restore=0', out, effect)
            self.assertEqual(open(self.path('after.rec'), 'rb').read(), good, effect)

    def test_every_preset_applies_its_program(self):
        inp = self.inputs[44100, 2]
        for effect in EFFECTS:
            programs = [line.split(None, 1)[0]
                        for line in checked([VELMORA, 'programs', effect]).splitlines()
                        if re.match(r'\s*\d+\s', line)]
            for index in programs:
                stp = self.path('p.stp')
                checked([VELMORA, 'render', effect, inp, self.path('r.wav'), '--program', index,
                         '-q', '--save-preset', stp])
                for uri, channels, _ in variants(effect):
                    checked([HOST, uri, self.inputs[44100, channels], self.path('l.wav'),
                             '--preset', 'urn:velmora:%s:preset:%s' % (effect, index),
                             '--record-out', self.path('p.rec')])
                    self.assertEqual(open(self.path('p.rec'), 'rb').read(),
                                     record_from_preset(effect, stp),
                                     '%s program %s' % (uri, index))


class RealTimeTest(LV2Case):
    def test_soft_knee_reports_the_frames_it_delays(self):
        for rate in (44100, 48000):
            x = np.zeros((rate // 4, 2), np.float32)
            x[1000] = 0.25
            inp = self.path('click.wav')
            write_float_wav(inp, x, rate)
            for knee in (0, 1):
                out = checked([HOST, 'urn:velmora:orvane', inp, self.path('l.wav'), '--block',
                               '512', '--set', 'Knee=%d' % knee])
                latency = float(re.search(r'latency=(\S+)', out).group(1))
                y = read_float_wav(self.path('l.wav')).view('<f4')[:, 0]
                peak = int(np.argmax(np.abs(y)))
                self.assertEqual(peak - 1000, latency, 'rate %d knee %d' % (rate, knee))
                if knee == 0:
                    self.assertEqual(latency, 0)

    def test_meters_show_the_signal(self):
        inp = self.inputs[44100, 2]
        for effect, symbols in [('echorin', ['peak']), ('hallmere', ['peak']),
                                ('orvane', ['meter_input_L', 'meter_output_L']),
                                ('tavelin', ['meter_meter'])]:
            out = checked([HOST, 'urn:velmora:' + effect, inp, self.path('l.wav'), '--block', '256'])
            levels = dict(re.findall(r'(\w+)=(\S+)', out))
            for s in symbols:
                self.assertGreater(float(levels[s]), 0.0, '%s %s' % (effect, s))
            # Silence reads nothing.
            silent = self.path('silent.wav')
            write_float_wav(silent, np.zeros((22050, 2), np.float32), 44100)
            out = checked([HOST, 'urn:velmora:' + effect, silent, self.path('l.wav')])
            levels = dict(re.findall(r'(\w+)=(\S+)', out))
            if effect in ('echorin', 'hallmere'):
                self.assertEqual(float(levels['peak']), 0.0, effect)

    def test_rates_the_engines_cannot_serve_are_refused(self):
        for rate in (500, 800000):
            inp = self.path('odd.wav')
            write_float_wav(inp, np.zeros((64, 2), np.float32), rate)
            for effect in EFFECTS:
                r = run([HOST, 'urn:velmora:' + effect, inp, self.path('l.wav')])
                self.assertNotEqual(r.returncode, 0, '%s at %d' % (effect, rate))
                self.assertIn('instantiate refused', r.stderr)


if __name__ == '__main__':
    VELMORA, HOST, LV2_DIR, BUILD_DIR = (os.path.abspath(p) for p in sys.argv[1:5])
    unittest.main(argv=[sys.argv[0]] + sys.argv[5:])
