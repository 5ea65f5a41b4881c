#!/usr/bin/env bash
# Sets up, builds, and renders the built-in default input through every
# program of every effect into out/ (or the folder given), printing each
# render's summary. Every program is also rendered through its module in
# Wine's DirectShow filter graph (velmora-host, all in one process), and each
# pair is compared: identical, or how many samples differ and by how much at
# most.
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
# All the renders in one velmora-host process (Wine starts once), in media
# samples of the renderer's 4096 frames, so the tails end where its do.
batch=$outdir/graph-renders.txt
: > "$batch"
natives=()
for effect in $("$cli" list | awk 'NR > 1 { print $1 }'); do
  module=build/cross/effects/$effect/win/$effect.dll
  for program in $("$cli" programs "$effect" | awk '{ print $1 }'); do
    native=$(ls "$outdir/$effect-$program-"*.wav | grep -v -- '-graph\.wav$' | head -n 1)
    rm -f "${native%.wav}-graph.wav"
    echo "$effect $outdir/input.wav ${native%.wav}-graph.wav --module $module --program $program --block 4096" \
      >> "$batch"
    natives+=("$native")
  done
done
"${wine_run[@]}" "$host" batch "$batch" 2> "$outdir/graph-renders.log" > /dev/null || true
renders=0
identical=0
failed=0
for native in "${natives[@]}"; do
  graph=${native%.wav}-graph.wav
  renders=$((renders + 1))
  if [ ! -s "$graph" ]; then
    why=$(grep -F -- "$(basename "$batch"):$renders: " "$outdir/graph-renders.log" | tail -n 1)
    echo "$(basename "$native" .wav): velmora-host failed: ${why#*:$renders: }"
    failed=$((failed + 1))
    continue
  fi
  result=$(/usr/bin/python3 tests/wine/compare_renders.py --report "$outdir/input.wav" "$graph" \
    "$native")
  echo "$(basename "$native" .wav): $result"
  case $result in identical*) identical=$((identical + 1)) ;; esac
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
# Mirellon with the shipped "Vocal Presence" preset: its curve on the panel,
# and the same curve drawn by the command line for those without a panel.
mirellon_preset="$root/examples/presets/mirellon/Vocal Presence.stp"
bash scripts/panel-screenshot.sh mirellon "$outdir/panels/mirellon.png" --play "$outdir/input.wav" \
  --at 2 --preset "$mirellon_preset"
"$cli" curve mirellon --preset "$mirellon_preset" --png "$outdir/mirellon-curve.png" > /dev/null
echo "wrote $outdir/mirellon-curve.png"
# A second into the input, in its loud passage: the rings lit by the output's bands.
bash scripts/panel-screenshot.sh swirlen "$outdir/panels/swirlen.png" --play "$outdir/input.wav" \
  --at 1.05
# The plate at its default program, the needle on the output.
bash scripts/panel-screenshot.sh hallmere "$outdir/panels/hallmere.png" --play "$outdir/input.wav" --at 2
[ "$failed" -eq 0 ]
