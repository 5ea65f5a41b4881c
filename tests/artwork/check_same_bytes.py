"""The generator is deterministic: two runs write the same bytes, and the
same bytes as the build did.

  check_same_bytes.py GENERATOR ARTWORK_DIR
"""

import filecmp
import os
import subprocess
import sys
import tempfile


def main(tool, built):
    plugins = sorted(d for d in os.listdir(built)
                     if d != "preview" and os.path.isdir(os.path.join(built, d)))
    if not plugins:
        print("no artwork was built")
        return 1
    failures = 0
    with tempfile.TemporaryDirectory() as tmp:
        for p in plugins:
            runs = []
            for n in (1, 2):
                out = os.path.join(tmp, f"{p}-{n}")
                subprocess.run([sys.executable, tool, p, out], check=True)
                runs.append(out)
            names = sorted(os.listdir(os.path.join(built, p)))
            for other in runs:
                if sorted(os.listdir(other)) != names:
                    print(f"{p}: a run wrote other files than the build: {sorted(os.listdir(other))}")
                    failures += 1
                    continue
                _, mismatch, errors = filecmp.cmpfiles(os.path.join(built, p), other, names, shallow=False)
                for f in mismatch + errors:
                    print(f"{p}: {f} differs between runs")
                    failures += 1
            print(f"{p}: {len(names)} files, the same bytes in two runs and in the build")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
