#!/usr/bin/python3
"""Checks the uniform noise generator against a model of its own here.

Usage: check_noise.py NSP_DUMP
The model steps the seeding generator, the borrow generator and the
congruential generator in Python integers and rounds like the native code
(value = v * scale + offset in double, then to float32; a value that rounds up
to the upper bound becomes the largest float below it).
"""
import os
import subprocess
import sys
import tempfile

import numpy as np

MASK = 0xFFFFFFFF


def signed(u):
    u &= MASK
    return u - (1 << 32) if u & 0x80000000 else u


class Model:
    def __init__(self, seed, low, high):
        low, high = np.float32(low), np.float32(high)
        rng = np.float32(high - low)
        self.offset = np.float32(low + np.float32(0.5) * rng)
        self.scale = np.float32(np.float64(rng) * 2.0 ** -32)
        r = int(np.trunc(np.float64(np.float32(seed)))) & MASK
        self.c = 0
        self.s0 = signed(r)
        r = (r * 214013 + 2531011) & MASK
        self.s1 = (r >> 16) & 0x7FFF
        r = (r * 214013 + 2531011) & MASK
        self.s2 = (r >> 16) & 0x7FFF
        self.x = 1131199209
        for _ in range(5):
            self.next()

    def next(self):
        t = signed(self.s1 - (self.s2 + self.c))
        if t <= 0:
            t = signed(t - 18)
            self.c = 1
        else:
            self.c = 0
        self.s2, self.s1, self.s0 = self.s1, self.s0, t
        self.x = (self.x * 69069 + 1013904243) & MASK
        v = signed(self.x + t)
        exact = float(v) * float(self.scale) + float(self.offset)
        value = np.float32(exact)
        high = np.float32(float(self.offset) + float(self.scale) * 2.0 ** 31)
        if value >= high and exact < float(high):
            value = np.nextafter(high, np.float32(-np.inf))
        return value


def native(tool, workdir, seed, low, high, count):
    dst = os.path.join(workdir, "noise.f32")
    done = subprocess.run([tool, "noise", repr(seed), repr(low), repr(high), str(count), dst],
                          capture_output=True, text=True)
    if done.returncode != 0 or done.stderr:
        raise AssertionError(f"nsp_dump noise: rc {done.returncode} {done.stderr}")
    return np.fromfile(dst, dtype="<f4")


def main():
    tool = sys.argv[1]
    failures = []

    # Stepped by hand with the dither's arguments: seeding gives s0 = 0,
    # s1 = 38, s2 = 7719; the five dropped draws leave s0 = -7679, s1 = 7641,
    # s2 = -7718, c = 1, x = 2559872556; the sixth draw has t = 15358,
    # x = 2227767471, v = -2067184467, value v * 2^-31 = -0.96260778...
    first = np.array([-0.9626078, -0.37858406, 0.5425765, 0.9473528], dtype=np.float32)
    model = Model(0.1, -1.0, 1.0)
    (s0, s1, s2, c, x) = (model.s0, model.s1, model.s2, model.c, model.x)
    if (s0, s1, s2, c, x) != (-7679, 7641, -7718, 1, 2559872556):
        failures.append(f"model state after seeding: {(s0, s1, s2, c, x)}")
    if not np.array_equal(np.array([model.next() for _ in range(4)]), first):
        failures.append("model's first values differ from the hand-stepped ones")

    with tempfile.TemporaryDirectory() as workdir:
        cases = [(0.0, -1.0, 1.0), (0.1, -1.0, 1.0), (0.9, -1.0, 1.0), (7.0, -1.0, 1.0),
                 (123456.0, 0.0, 1.0), (-5.5, -0.5, 2.0), (3e9, -1.0, 1.0)]
        count = 200000
        for seed, low, high in cases:
            got = native(tool, workdir, seed, low, high, count)
            model = Model(seed, low, high)
            want = np.array([model.next() for _ in range(count)], dtype=np.float32)
            if not np.array_equal(got.view(np.uint32), want.view(np.uint32)):
                at = int(np.argmax(got.view(np.uint32) != want.view(np.uint32)))
                failures.append(f"seed {seed} [{low}, {high}): first difference at {at}: "
                                f"{got[at]!r} != {want[at]!r}")
            if not (np.all(got >= np.float32(low)) and np.all(got < np.float32(high))):
                failures.append(f"seed {seed}: values outside [{low}, {high})")
        seed0 = native(tool, workdir, 0.0, -1.0, 1.0, 1000)
        for seed in (0.1, 0.9):
            if not np.array_equal(native(tool, workdir, seed, -1.0, 1.0, 1000), seed0):
                failures.append(f"seed {seed} differs from seed 0")
        if not np.array_equal(seed0[:4], np.array(first, dtype=np.float32)):
            failures.append(f"first values {seed0[:4]!r} != {first!r}")

    for failure in failures:
        print("FAIL", failure)
    print(f"{len(cases)} sequences compared with the model, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
