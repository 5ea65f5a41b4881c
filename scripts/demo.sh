#!/usr/bin/env bash
# Sets up, builds, and renders the built-in default input through every
# program of every effect into out/ (or the folder given), printing each
# render's summary.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
outdir=${1:-out}

bash scripts/setup.sh
VELMORA_SKIP_CROSS=${VELMORA_SKIP_CROSS:-0} bash scripts/build.sh
build/native/tools/velmora/velmora demo "$outdir"
