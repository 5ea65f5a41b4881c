#!/usr/bin/env bash
# Renders generated WAV files with velmora-host through the Echorin module
# in a DirectShow graph under Wine, and with the native command-line
# renderer, and compares the two sample for sample.
#   same_bytes_test.sh WINE_RUN PREFIX HOST_EXE ECHORIN_DLL NATIVE_CLI WORK_DIR
# Exits 77 (skipped) when the native renderer has not been built.
set -euo pipefail
wine_run=$1 prefix=$2 host=$3 module=$4 cli=$5 work=$6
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
  local name=$1 channels=$2 frames=$3 kind=$4
  shift 4
  local input=$work/$name-in.wav
  "$python" "$here/make_test_wav.py" "$input" "$channels" "$frames" "$kind"
  echo "== $name: $* "
  "$wine_run" --prefix "$prefix" "$host" render "$input" "$work/$name-host.wav" \
    --module "$module" "$@"
  "$cli" render echorin "$input" "$work/$name-cli.wav" -q "$@"
  if ! "$python" "$here/compare_renders.py" "$input" "$work/$name-host.wav" "$work/$name-cli.wav"; then
    echo "FAILED: $name"
    status=1
  fi
}

render_both stereo16 2 5000 pcm
render_both mono16 1 4000 pcm --program 1 --set RightSpin=50 --set LeftTone=40
render_both stereo16-short 2 3000 pcm --set LeftTime=600 --set RightTime=900 --set RightRange=2 \
  --set Mix=-60 --set Gain=120
render_both float-stereo 2 5000 float --set LeftTime=2000 --set Gain=60 --set RightTone=25
exit $status
