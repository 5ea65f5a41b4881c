"""Runs a plug-in's resource probe under Wine and compares what the
platform's loader found with the layout: every bitmap there under its number
or name, at its size and depth, loadable by LoadBitmapA.

  check_probe.py PLUGIN WINE_RUN... PROBE
"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

import expected  # noqa: E402


def main(plugin, command):
    p = next(q for q in expected.PLUGINS if q.name == plugin)
    out = subprocess.run(command, check=True, capture_output=True, text=True).stdout
    found = {}
    for line in out.splitlines():
        key, w, h, bits, plain = line.split()
        found[key] = (int(w), int(h), int(bits), plain == "1")
    want = {(str(k) if isinstance(k, int) else k.upper()): v for k, v in p.bitmaps.items()}
    failures = []
    if set(found) != set(want):
        failures.append(f"resources {sorted(found)} instead of {sorted(want)}")
    for key, (w, h, bits, _) in want.items():
        if key not in found:
            continue
        fw, fh, fbits, plain = found[key]
        if (fw, fh) != (w, h):
            failures.append(f"{key}: {fw}x{fh}, not {w}x{h}")
        if bits is not None and fbits != bits:
            failures.append(f"{key}: {fbits} bits, not {bits}")
        if not plain:
            failures.append(f"{key}: LoadBitmapA does not find it")
    for f in failures:
        print(f)
    print(f"{plugin}: {len(found)} bitmaps read by the platform's loader")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2:]))
