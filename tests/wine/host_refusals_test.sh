#!/usr/bin/env bash
# velmora-host refuses what it cannot do, with a non-zero exit and no output
# file left behind.
#   host_refusals_test.sh WINE_RUN PREFIX HOST_EXE ECHORIN_DLL WORK_DIR
set -uo pipefail
wine_run=$1 prefix=$2 host=$3 module=$4 work=$5
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work"
mkdir -p "$work"
/usr/bin/python3 "$here/make_test_wav.py" "$work/in.wav" 2 500 || exit 1
printf 'not a wave file' > "$work/text.wav"

failures=0
expect() {
  local want=$1 what=$2
  shift 2
  rm -f "$work/out.wav" "$work/out.wav.partial"
  "$wine_run" --prefix "$prefix" "$host" "$@" > "$work/log" 2>&1
  local got=$?
  if [ "$got" -ne "$want" ]; then
    echo "FAILED: $what: exit $got, expected $want"
    cat "$work/log"
    failures=$((failures + 1))
  elif [ -e "$work/out.wav" ] || [ -e "$work/out.wav.partial" ]; then
    echo "FAILED: $what: an output file was left"
    failures=$((failures + 1))
  else
    echo "ok: $what ($(grep -v '^ALSA' "$work/log" | head -1))"
  fi
}

expect 2 "no command"
expect 2 "unknown command" play "$work/in.wav" "$work/out.wav"
expect 2 "missing output" render "$work/in.wav"
expect 2 "unknown option" render "$work/in.wav" "$work/out.wav" --loud
expect 2 "value that is not a number" render "$work/in.wav" "$work/out.wav" --set Mix=loud
expect 1 "missing input" render "$work/missing.wav" "$work/out.wav" --module "$module"
expect 1 "input that is not a wave file" render "$work/text.wav" "$work/out.wav" --module "$module"
expect 1 "unknown field" render "$work/in.wav" "$work/out.wav" --module "$module" --set Loudness=3
expect 1 "unknown program" render "$work/in.wav" "$work/out.wav" --module "$module" --program 7
expect 1 "missing module, not registered" render "$work/in.wav" "$work/out.wav" \
  --module "$work/no-such-module.dll"

# And the same command line with good values does write the file.
"$wine_run" --prefix "$prefix" "$host" render "$work/in.wav" "$work/out.wav" \
  --module "$module" --set Mix=-30 > "$work/log" 2>&1
if [ $? -ne 0 ] || [ ! -s "$work/out.wav" ]; then
  echo "FAILED: a good command line wrote no output"
  cat "$work/log"
  failures=$((failures + 1))
fi
[ "$failures" -eq 0 ]
