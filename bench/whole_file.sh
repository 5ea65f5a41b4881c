#!/usr/bin/env bash
# Whole-process timing of a render against sox copying the same file: a
# 60 s stereo float file of pink noise peaking at 0 dBFS, through Orvane
# with its threshold at -18 dB (18 dB into it), HARD by default; sox copies
# the file. Both run alternately, RUNS times each, in one go; the minimum
# wall-clock and CPU (user + system) times of each and their ratios are
# printed. The renderer's time includes its fsync before the rename, which
# sox does not do. Each run writes a new file: the previous run's output is
# removed and the removal synced, untimed, before it. Replacing a file that
# has reached the disk (the renderer's, after its fsync) costs the freeing
# of its blocks, where sox's unsynced copy is still only in memory, and a
# removal left pending is paid by the next fsync. Not part of CI: the
# figures depend on the machine and its load.
#   bench/whole_file.sh [BUILD_DIR] [RUNS] [-- extra render arguments]
# e.g. bench/whole_file.sh build/native 5 -- --set Knee=1 --set Dither=0
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/native}
runs=${2:-5}
shift $(($# > 2 ? 2 : $#))
[ "${1:-}" = "--" ] && shift
velmora=$build/tools/velmora/velmora
[ -x "$velmora" ] || { echo "no renderer at $velmora; build first" >&2; exit 1; }
command -v sox >/dev/null || { echo "sox is needed" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sox -n -r 44100 -c 2 -e floating-point -b 32 "$work/in.wav" synth 60 pinknoise norm 0 2>/dev/null

/usr/bin/python3 - "$work" "$runs" "$velmora" "$@" <<'PY'
import os, resource, subprocess, sys, time

work, runs, velmora, extra = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4:]
src = os.path.join(work, "in.wav")
rendered, copied = os.path.join(work, "orvane.wav"), os.path.join(work, "copy.wav")
jobs = {  # each job's command and the file it writes
    "velmora": ([velmora, "render", "orvane", src, rendered,
                 "--set", "Threshold=-1800", "--set", "ThresholdRight=-1800"] + extra, rendered),
    "sox": (["sox", src, copied], copied),
}

def timed(argv, out):
    if os.path.exists(out):
        os.remove(out)
        os.sync()
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    subprocess.run(argv, check=True, stdout=subprocess.DEVNULL)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return wall, cpu

best = {name: [float("inf"), float("inf")] for name in jobs}
for _ in range(runs):
    for name, (argv, out) in jobs.items():
        wall, cpu = timed(argv, out)
        best[name][0] = min(best[name][0], wall)
        best[name][1] = min(best[name][1], cpu)
for name, (wall, cpu) in best.items():
    print(f"{name:8s} wall {wall:7.3f} s   cpu {cpu:7.3f} s")
v, s = best["velmora"], best["sox"]
print(f"ratio    wall {v[0] / s[0]:7.2f}     cpu {v[1] / s[1]:7.2f}")
PY
