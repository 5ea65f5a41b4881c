#!/usr/bin/env bash
# Renders generated WAV files with velmora-host through every module in a
# DirectShow graph under Wine, and with the native command-line renderer,
# and compares the two. Echorin's renders must agree sample for sample (its
# engine gives the same whatever the blocks); for the other modules the
# differences are printed, render by render.
#   same_bytes_test.sh WINE_RUN PREFIX HOST_EXE MODULE_DIR NATIVE_CLI WORK_DIR
# Exits 77 (skipped) when the native renderer has not been built.
set -euo pipefail
wine_run=$1 prefix=$2 host=$3 modules=$4 cli=$5 work=$6
here=$(cd "$(dirname "$0")" && pwd)
python=/usr/bin/python3

if [ ! -x "$cli" ]; then
  echo "SKIPPED: the native renderer $cli is not built (build the native tree first)"
  exit 77
fi
rm -rf "$work"
mkdir -p "$work"

status=0
render_both() {
  local effect=$1 name=$2 channels=$3 frames=$4 kind=$5 strict=$6
  shift 6
  local input=$work/$name-in.wav
  "$python" "$here/make_test_wav.py" "$input" "$channels" "$frames" "$kind"
  echo "== $effect $name: $* "
  "$wine_run" --prefix "$prefix" "$host" render "$effect" "$input" "$work/$effect-$name-host.wav" \
    --module "$modules/$effect/win/$effect.dll" "$@" 2>/dev/null
  "$cli" render "$effect" "$input" "$work/$effect-$name-cli.wav" -q "$@"
  local mode=--report
  [ "$strict" = strict ] && mode=
  if ! "$python" "$here/compare_renders.py" $mode "$input" "$work/$effect-$name-host.wav" \
      "$work/$effect-$name-cli.wav"; then
    echo "FAILED: $effect $name"
    status=1
  fi
}

render_both echorin stereo16 2 5000 pcm strict
render_both echorin mono16 1 4000 pcm strict --program 1 --set RightSpin=50 --set LeftTone=40
render_both echorin stereo16-short 2 3000 pcm strict --set LeftTime=600 --set RightTime=900 \
  --set RightRange=2 --set Mix=-60 --set Gain=120
render_both echorin float-stereo 2 5000 float strict --set LeftTime=2000 --set Gain=60 \
  --set RightTone=25
for effect in hallmere swirlen mirellon orvane tavelin; do
  render_both "$effect" stereo16 2 9000 pcm report
  render_both "$effect" float-mono 1 9000 float report
done
exit $status
