#!/usr/bin/env bash
# Renders generated WAV files through every module in a DirectShow graph
# under Wine (velmora-host, all the renders in one process) and with the
# native command-line renderer, both in media samples of the same size, and
# requires the two to agree sample for sample: every program of every
# effect on 16-bit and float, mono and stereo inputs at 44.1, 48 and 96 kHz,
# and the compressors driven well into their thresholds by a dense signal.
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
batch=$work/batch.txt
pairs=$work/pairs.txt
block=4096

# render NAME EFFECT INPUT [options]: natively now, through the module later.
render() {
  local name=$1 effect=$2 input=$3
  shift 3
  echo "$effect $input $work/$name-host.wav --module $modules/$effect/win/$effect.dll" \
    "--block $block $*" >> "$batch"
  "$cli" render "$effect" "$input" "$work/$name-cli.wav" -q --block "$block" "$@"
  echo "$input $work/$name-host.wav $work/$name-cli.wav" >> "$pairs"
}

hard=(--set Threshold=-1800 --set ThresholdRight=-1800 --set Release=500)
for rate in 44100 48000 96000; do
  for channels in 1 2; do
    for kind in pcm float; do
      form=$rate-$channels-$kind
      quiet=$work/quiet-$form.wav loud=$work/loud-$form.wav
      "$python" "$here/make_test_wav.py" "$quiet" "$channels" $((rate / 4)) "$kind" "$rate"
      "$python" "$here/make_test_wav.py" "$loud" "$channels" $((rate / 4)) "$kind" "$rate" loud
      for effect in $("$cli" list | awk 'NR > 1 { print $1 }'); do
        for program in $("$cli" programs "$effect" | awk '{ print $1 }'); do
          render "$effect-$program-$form" "$effect" "$quiet" --program "$program"
        done
      done
      # The limiter 18 dB in: hard knee, with dither, soft knee with dither.
      render "orvane-hard-$form" orvane "$loud" "${hard[@]}"
      render "orvane-hard-dither-$form" orvane "$loud" "${hard[@]}" --set Dither=0
      render "orvane-soft-dither-$form" orvane "$loud" "${hard[@]}" --set Dither=0 --set Knee=1 \
        --set Ceiling=-30 --set Gang=0 --set ThresholdRight=-1200
      # The compressor: RMS 2:1 at -24 dB, peak 4:1 hard, the wall with
      # automatic release.
      render "tavelin-rms-$form" tavelin "$loud" --set Ratio=200 --set Threshold=-2400
      render "tavelin-peak-$form" tavelin "$loud" --set Ratio=400 --set Threshold=-2400 \
        --set Detector=0 --set Knee=1 --set Attack=100
      render "tavelin-wall-$form" tavelin "$loud" --set Ratio=1000 --set Threshold=-1800 \
        --set Wall=1 --set AutoRelease=1 --set InputGain=600 --set Ceiling=-300
      # The equaliser with every band and shelf cut or boosted, the phaser
      # and the delay away from their programs.
      render "mirellon-bands-$form" mirellon "$loud" --set Band1Gain=120 --set Band2Gain=-80 \
        --set Band3Gain=200 --set Band3Width=3 --set Band4Gain=-240 --set Band4Range=3 \
        --set Band5Gain=60 --set Band6Gain=-150 --set Band6Width=40 --set LowShelfGain=90 \
        --set HighShelfGain=-120 --set HighShelfFreq=8000 --set OutputGain=-30
      render "swirlen-fast-$form" swirlen "$loud" --set Rate=700 --set Depth=60 --set Feedback=90 \
        --set Enhance=1 --set FrequencyX10=1
      render "echorin-spin-$form" echorin "$quiet" --program 1 --set RightSpin=50 \
        --set LeftTone=40 --set Mix=-60 --set Gain=120
    done
  done
done

echo "== $(wc -l < "$batch") renders through the modules in one velmora-host process"
if ! "$wine_run" --prefix "$prefix" "$host" batch "$batch" > "$work/host.log" 2> "$work/host.err"; then
  grep -v '^ALSA\|^ *$' "$work/host.err" | tail -n 20
  echo "FAILED: velmora-host batch"
  exit 1
fi
tail -n 1 "$work/host.log"
"$python" "$here/compare_renders.py" --many "$pairs"
