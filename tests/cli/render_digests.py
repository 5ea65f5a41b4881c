#!/usr/bin/env python3
"""Renders every program of every effect through the velmora renderer, from
16-bit and float inputs, mono and stereo, plus a few settings and block sizes
that reach the engines' other paths, and compares a digest of each output's
format and samples with the stored ones. Any change in what an effect
delivers shows up here as the render that changed.

    render_digests.py VELMORA DIGESTS          check against the stored digests
    render_digests.py VELMORA DIGESTS --write  store the digests of this build

The digest covers the WAV file's 'fmt ' and 'data' chunks only, so a header
field that the file library fills from the clock cannot make it differ.
"""
import hashlib
import os
import struct
import subprocess
import sys
import tempfile

INPUTS = [
    ("pcm16-mono", ["--channels", "1"]),
    ("pcm16-stereo", ["--channels", "2"]),
    ("float-mono", ["--channels", "1", "--float"]),
    ("float-stereo", ["--channels", "2", "--float"]),
]

# Settings beyond the programs: the paths a default program leaves alone.
# The first one of each effect is also rendered at the block sizes below.
EXTRA = [
    ("echorin", ["--set", "LeftTone=20", "--set", "RightSpin=90", "--set", "RightRange=2"]),
    ("echorin", ["--set", "Bypass=1"]),
    ("hallmere", ["--program", "1", "--set", "Predelay=90", "--set", "Decay=100"]),
    ("swirlen", ["--set", "Stereo=0"]),
    ("swirlen", ["--set", "Enhance=1", "--set", "FrequencyX10=1", "--set", "FeedbackInvert=0"]),
    ("mirellon", ["--set", "Band1Gain=120", "--set", "Band4Gain=-200", "--set", "InputGain=60"]),
    ("orvane", ["--set", "Knee=1", "--set", "Dither=0", "--set", "Threshold=-900",
                "--set", "Release=5", "--set", "Ceiling=-50"]),
    ("orvane", ["--set", "Threshold=-1200", "--set", "Release=10", "--set", "Dither=0"]),
    ("tavelin", ["--set", "Threshold=-2000", "--set", "Ratio=400", "--set", "Attack=100",
                 "--set", "Knee=1", "--set", "Wall=1", "--set", "Ceiling=-300"]),
    ("tavelin", ["--set", "Threshold=-1500", "--set", "Detector=0", "--set", "AutoRelease=1",
                 "--set", "MeterMode=2"]),
]

# Media sample sizes other than the default 4096 frames: odd, tiny, and
# larger than the whole input, so buffers are grown and reused.
BLOCKS = ["1", "333", "5000", "262144"]


def run(args):
    result = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if result.returncode != 0:
        sys.exit("render_digests: %s failed (%d): %s" %
                 (" ".join(args), result.returncode, result.stderr.strip()))
    return result.stdout


def effects_and_programs(velmora):
    effects = []
    for line in run([velmora, "list"]).splitlines()[1:]:
        name = line.split()[0]
        programs = [l.split()[0] for l in run([velmora, "programs", name]).splitlines() if l]
        effects.append((name, programs))
    return effects


def wav_digest(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[0:4] != b"RIFF" or data[8:12] != b"WAVE":
        sys.exit("render_digests: %s is not a WAV file" % path)
    digest = hashlib.sha256()
    at = 12
    while at + 8 <= len(data):
        tag, size = data[at:at + 4], struct.unpack("<I", data[at + 4:at + 8])[0]
        if tag in (b"fmt ", b"data"):
            digest.update(tag)
            digest.update(data[at + 8:at + 8 + size])
        at += 8 + size + (size & 1)
    return digest.hexdigest()


def cases(velmora):
    for name, programs in effects_and_programs(velmora):
        for input_name, _ in INPUTS:
            for program in programs:
                yield ("%s program=%s %s" % (name, program, input_name), name, input_name,
                       ["--program", program])
            for settings in (s for e, s in EXTRA if e == name):
                yield ("%s %s %s" % (name, ",".join(settings[1::2]), input_name), name,
                       input_name, settings)
        first = next((s for e, s in EXTRA if e == name), [])
        for block in BLOCKS:
            for input_name in ("pcm16-mono", "float-stereo"):
                yield ("%s %s block=%s %s" % (name, ",".join(first[1::2]), block, input_name),
                       name, input_name, first + ["--block", block])


def main():
    if len(sys.argv) not in (3, 4) or (len(sys.argv) == 4 and sys.argv[3] != "--write"):
        sys.exit(__doc__)
    velmora, stored_path = sys.argv[1], sys.argv[2]
    write = len(sys.argv) == 4
    with tempfile.TemporaryDirectory() as work:
        inputs = {}
        for input_name, options in INPUTS:
            inputs[input_name] = os.path.join(work, input_name + ".wav")
            run([velmora, "generate", inputs[input_name], "--seconds", "2"] + options)
        found = {}
        out = os.path.join(work, "out.wav")
        for key, name, input_name, settings in cases(velmora):
            run([velmora, "render", name, inputs[input_name], out, "-q"] + settings)
            found[key] = wav_digest(out)

    if write:
        with open(stored_path, "w") as f:
            for key, digest in found.items():
                f.write("%s %s\n" % (digest, key))
        print("render_digests: stored %d digests in %s" % (len(found), stored_path))
        return 0

    stored = {}
    with open(stored_path) as f:
        for line in f:
            if line.strip():
                digest, key = line.rstrip("\n").split(" ", 1)
                stored[key] = digest
    changed = [k for k in found if k in stored and stored[k] != found[k]]
    missing = [k for k in found if k not in stored]
    gone = [k for k in stored if k not in found]
    for k in changed:
        print("CHANGED  %s" % k)
    for k in missing:
        print("NEW      %s (no stored digest)" % k)
    for k in gone:
        print("GONE     %s (stored, not rendered)" % k)
    same = len(found) - len(changed) - len(missing)
    print("render_digests: %d of %d renders identical to the stored digests" % (same, len(stored)))
    return 1 if changed or missing or gone else 0


if __name__ == "__main__":
    sys.exit(main())
