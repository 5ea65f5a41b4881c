#!/usr/bin/python3
"""Cross-checks the real FFT against numpy on random inputs of several orders.

Usage: check_fft.py NSP_DUMP
Forward transforms are compared with numpy.fft.rfft, inverse transforms (scaled
and unscaled) with numpy.fft.irfft, all computed in double precision from the
very float32 values handed to the native code.
"""
import os
import subprocess
import sys
import tempfile

import numpy as np

FORW, INV, NOSCALE = 1, 2, 16


def run(tool, workdir, order, flags, data):
    src = os.path.join(workdir, "in.f32")
    dst = os.path.join(workdir, "out.f32")
    np.asarray(data, dtype="<f4").tofile(src)
    done = subprocess.run([tool, "fft", str(order), str(flags), src, dst],
                          capture_output=True, text=True)
    if done.returncode != 0 or done.stderr:
        raise AssertionError(f"nsp_dump fft {order} {flags}: rc {done.returncode} {done.stderr}")
    return np.fromfile(dst, dtype="<f4").astype(np.float64)


def bound(order, scale):
    # Single-precision radix-2 error grows with the number of stages; the
    # margin over what the algorithm reaches is about four.
    return 2e-7 * (order + 2) * scale


def main():
    tool = sys.argv[1]
    rng = np.random.default_rng(20240611)
    failures = []
    checks = 0
    with tempfile.TemporaryDirectory() as workdir:
        for order in list(range(0, 15)) + [16, 18]:
            n = 1 << order
            for trial in range(3):
                x = rng.uniform(-1.0, 1.0, n).astype(np.float32)
                if trial == 2:
                    x *= np.float32(1000.0)  # another magnitude, same relative accuracy
                ref = np.fft.rfft(x.astype(np.float64))
                # N/2 + 1 bins: N + 2 floats, or two for a single sample.
                got = run(tool, workdir, order, FORW, x)[:2 * len(ref)]
                expected = np.empty(2 * len(ref))
                expected[0::2] = ref.real
                expected[1::2] = ref.imag
                scale = np.sqrt(np.sum(x.astype(np.float64) ** 2))
                err = np.max(np.abs(got - expected))
                checks += 1
                if got.shape != expected.shape or err > bound(order, scale):
                    failures.append(f"forward order {order}: error {err:.3g}, bound "
                                    f"{bound(order, scale):.3g}")
                # DC and Nyquist carry exact zero imaginary parts.
                if got[1] != 0.0 or got[-1] != 0.0:
                    failures.append(f"forward order {order}: imaginary DC/Nyquist not zero")

                # Inverse of an arbitrary spectrum (imaginary DC and Nyquist
                # parts are ignored, as numpy does).
                spectrum = rng.uniform(-1.0, 1.0, n + 2).astype(np.float32)
                z = spectrum[0::2].astype(np.float64) + 1j * spectrum[1::2].astype(np.float64)
                inv_ref = np.fft.irfft(z, n) if n > 1 else np.array([z[0].real])
                sscale = np.sqrt(np.sum(np.abs(z) ** 2) * 2) / n
                for flags, factor in ((INV, 1.0), (INV | NOSCALE, float(n))):
                    got_inv = run(tool, workdir, order, flags, spectrum)
                    err = np.max(np.abs(got_inv - inv_ref * factor))
                    checks += 1
                    if got_inv.shape != (n,) or err > bound(order, sscale * factor):
                        failures.append(f"inverse flags {flags} order {order}: error {err:.3g}")

    for failure in failures:
        print("FAIL", failure)
    print(f"{checks} comparisons with numpy, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
