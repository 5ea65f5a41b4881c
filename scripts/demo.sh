#!/usr/bin/env bash
# Sets up, builds, and renders the built-in default input through every
# program of every effect into out/ (or the folder given), printing each
# render's summary. Every program is also rendered through its module in
# Wine's DirectShow filter graph (velmora-host), and each pair is compared:
# identical, or how many samples differ and by how much at most.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
outdir=${1:-out}

bash scripts/setup.sh
bash scripts/build.sh
cli=build/native/tools/velmora/velmora
"$cli" demo "$outdir"

host=build/cross/tools/host/velmora-host.exe
wine_run=(scripts/wine-run.sh --prefix "$root/build/cross/wineprefix")
echo
echo "== Every program through its module in a DirectShow graph under Wine (velmora-host)"
renders=0
identical=0
failed=0
for effect in $("$cli" list | awk 'NR > 1 { print $1 }'); do
  module=build/cross/effects/$effect/win/$effect.dll
  for program in $("$cli" programs "$effect" | awk '{ print $1 }'); do
    native=$(ls "$outdir/$effect-$program-"*.wav | grep -v -- '-graph\.wav$' | head -n 1)
    graph=${native%.wav}-graph.wav
    renders=$((renders + 1))
    if ! error=$("${wine_run[@]}" "$host" render "$effect" "$outdir/input.wav" "$graph" \
        --module "$module" --program "$program" 2>&1 > /dev/null); then
      echo "$(basename "$native" .wav): velmora-host failed: $(grep -v '^ALSA' <<< "$error" | tail -n 1)"
      failed=$((failed + 1))
      continue
    fi
    result=$(/usr/bin/python3 tests/wine/compare_renders.py --report "$outdir/input.wav" "$graph" \
      "$native")
    echo "$(basename "$native" .wav): $result"
    case $result in identical:*) identical=$((identical + 1)) ;; esac
  done
done
echo "$identical of $renders renders through the modules are identical to the renderer's"

echo
echo "== The pages in the property frame, in real windows, while the default input plays"
bash scripts/panel-screenshot.sh echorin "$outdir/panels/echorin.png" --play "$outdir/input.wav" --at 2
# A bus setting a few dB into the loud passage, the meter on gain reduction.
bash scripts/panel-screenshot.sh tavelin "$outdir/panels/tavelin.png" --play "$outdir/input.wav" \
  --at 2 --set Threshold=-1400 --set Ratio=400 --set Knee=1 --set Attack=1000 \
  --set Release=20000 --set OutputGain=400 --set MeterMode=3
# Mastering about 10 dB into the limiter: level and attenuation bars lit.
bash scripts/panel-screenshot.sh orvane "$outdir/panels/orvane.png" --play "$outdir/input.wav" \
  --at 2 --set Threshold=-600 --set ThresholdRight=-600 --set Release=2000 --set Ceiling=-30
# The plate at its default program, the needle on the output.
bash scripts/panel-screenshot.sh hallmere "$outdir/panels/hallmere.png" --play "$outdir/input.wav" --at 2
[ "$failed" -eq 0 ]
