#!/usr/bin/env bash
# Sets up, builds, and renders the built-in default input through every
# program of every effect into out/ (or the folder given), printing each
# render's summary. Echorin's programs are also rendered through the real
# echorin.dll in Wine's DirectShow filter graph, and the two are compared.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
outdir=${1:-out}

bash scripts/setup.sh
bash scripts/build.sh
build/native/tools/velmora/velmora demo "$outdir"

host=build/cross/tools/host/velmora-host.exe
module=$(find build/cross/effects/echorin -name echorin.dll | head -n 1)
wine_run=(scripts/wine-run.sh --prefix "$root/build/cross/wineprefix")
echo
echo "== Echorin through a DirectShow graph under Wine (velmora-host)"
for program in 0 1; do
  native=$(ls "$outdir"/echorin-$program-*.wav | grep -v -- '-graph\.wav$' | head -n 1)
  graph=${native%.wav}-graph.wav
  "${wine_run[@]}" "$host" render "$outdir/input.wav" "$graph" --module "$module" \
    --program "$program" 2>/dev/null
  if /usr/bin/python3 tests/wine/compare_renders.py "$outdir/input.wav" "$graph" "$native" >/dev/null; then
    echo "program $program: $graph matches $native sample for sample"
  else
    echo "program $program: $graph DIFFERS from $native" >&2
    exit 1
  fi
done
