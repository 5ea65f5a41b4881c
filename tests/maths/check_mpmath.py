#!/usr/bin/env python3
"""Checks the maths library against mpmath, independently of the binary128
references of maths_accuracy: every finite result must be within one ulp of
the exact value, and the share that is the correctly rounded double is shown.

    check_mpmath.py MATHS_DUMP [ARGUMENTS_PER_RANGE]
"""
import math
import subprocess
import sys
from fractions import Fraction

import mpmath
from mpmath import mp, mpf

FUNCTIONS = {
    'exp': lambda x, y: mpmath.exp(x),
    'log': lambda x, y: mpmath.log(x),
    'log10': lambda x, y: mpmath.log10(x),
    'log2': lambda x, y: mpmath.log(x, 2),
    'pow': lambda x, y: mpmath.power(x, y),
    'sin': lambda x, y: mpmath.sin(x),
    'cos': lambda x, y: mpmath.cos(x),
    'sinh': lambda x, y: mpmath.sinh(x),
}


def exact(v):
    """The mpf v as an exact fraction."""
    if v == 0:
        return Fraction(0)
    sign, man, exp, _ = v._mpf_
    q = Fraction(man) * (Fraction(2) ** exp)
    return -q if sign else q


def rounded(q):
    """The double nearest the fraction q (Python rounds int/int correctly)."""
    try:
        return float(q)
    except OverflowError:
        return math.inf if q > 0 else -math.inf


def ulp_error(got, q):
    if q == 0:
        return 0.0 if got == 0 else math.inf
    a = abs(q)
    binade = a.numerator.bit_length() - a.denominator.bit_length()
    while Fraction(2) ** binade > abs(q):
        binade -= 1
    while Fraction(2) ** (binade + 1) <= abs(q):
        binade += 1
    binade = max(binade, -1022)
    return float(abs(Fraction(got) - q) / (Fraction(2) ** (binade - 52)))


def main():
    dump = sys.argv[1]
    count = sys.argv[2] if len(sys.argv) > 2 else '300'
    lines = subprocess.run([dump, count], check=True, capture_output=True, text=True).stdout.split('\n')
    stats = {}
    failures = []
    for line in lines:
        if not line:
            continue
        name, xs, ys, rs = line.split()
        x, y, got = float.fromhex(xs), float.fromhex(ys), float.fromhex(rs)
        if not (math.isfinite(x) and math.isfinite(y)):
            continue  # the special-value tests hold those
        if name in ('log', 'log10', 'log2') and x <= 0:
            continue
        if name == 'pow' and (x == 0 or y == 0 or x == 1 or (x < 0 and y != int(y))):
            continue
        # Far past overflow mpmath would build the huge number itself.
        if name in ('exp', 'sinh') and abs(x) > 800:
            continue
        if name == 'pow' and abs(y * math.log2(abs(x))) > 1200:
            continue
        mp.prec = 1300 if name in ('sin', 'cos') else 300
        value = FUNCTIONS[name](mpf(x), mpf(y))
        if name == 'pow' and x < 0:
            value = mpmath.re(value)
        q = exact(value)
        want = rounded(q)
        if math.isinf(want) or math.isinf(got):
            error = 0.0 if got == want else math.inf
        else:
            error = ulp_error(got, q)
        s = stats.setdefault(name, [0, 0, 0.0])
        s[0] += 1
        s[1] += got == want
        s[2] = max(s[2], error)
        if not error < 1.0:
            failures.append(f'{name}({xs}, {ys}) = {rs}, exact {float(q)!r} ({error:.3f} ulp)')
    print(f"{'':6} {'arguments':>10} {'max ulp':>10} {'correctly rounded':>18}")
    for name, (n, correct, worst) in stats.items():
        print(f'{name:6} {n:10} {worst:10.6f} {100.0 * correct / n:17.4f}%')
    for f in failures[:20]:
        print('  ' + f)
    if failures or len(stats) != len(FUNCTIONS):
        print(f'maths against mpmath: FAILED ({len(failures)} results off by an ulp or more)')
        return 1
    print('maths against mpmath: every result within one ulp')
    return 0


if __name__ == '__main__':
    sys.exit(main())
