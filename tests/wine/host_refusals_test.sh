#!/usr/bin/env bash
# velmora-host's exit codes and refusals: --help exits 0; what it cannot do
# ends with one line and a non-zero exit (2 for a command line it does not
# understand, 1 when the work fails), and no output file is left behind.
# Then every module renders, from 16-bit and from float input.
#   host_refusals_test.sh WINE_RUN PREFIX HOST_EXE MODULE_DIR WORK_DIR
# MODULE_DIR holds the modules as the build tree does: NAME/win/NAME.dll.
set -uo pipefail
wine_run=$1 prefix=$2 host=$3 modules=$4 work=$5
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work"
mkdir -p "$work"
/usr/bin/python3 "$here/make_test_wav.py" "$work/in.wav" 2 500 || exit 1
/usr/bin/python3 "$here/make_test_wav.py" "$work/in-float.wav" 1 700 float || exit 1
printf 'not a wave file' > "$work/text.wav"
echorin=$modules/echorin/win/echorin.dll
hallmere=$modules/hallmere/win/hallmere.dll
# A module that is not one of ours: the system's own.
foreign='C:\windows\system32\quartz.dll'

failures=0
run() {
  "$wine_run" --prefix "$prefix" "$host" "$@" > "$work/log" 2> "$work/err"
}
expect() {
  local want=$1 what=$2
  shift 2
  rm -f "$work"/out.wav*
  local started=$SECONDS
  run "$@"
  local got=$? took=$((SECONDS - started))
  local lines
  lines=$(grep -vc '^ALSA' "$work/err")
  if [ "$got" -ne "$want" ]; then
    echo "FAILED: $what: exit $got, expected $want"
    cat "$work/log" "$work/err"
    failures=$((failures + 1))
  elif [ "$want" -ne 0 ] && [ "$lines" -ne 1 ]; then
    echo "FAILED: $what: $lines lines on stderr, expected one"
    cat "$work/err"
    failures=$((failures + 1))
  elif compgen -G "$work/out.wav*" > /dev/null; then
    echo "FAILED: $what: an output file was left"
    failures=$((failures + 1))
  elif [ "$took" -gt 30 ]; then
    echo "FAILED: $what: took $took s"
    failures=$((failures + 1))
  else
    echo "ok: $what ($(grep -v '^ALSA' "$work/err" | head -1))"
  fi
}

expect 0 "--help" --help
if ! grep -q "velmora-host render EFFECT" "$work/log"; then
  echo "FAILED: --help shows no usage"
  failures=$((failures + 1))
fi
expect 2 "no command"
expect 2 "unknown command" play "$work/in.wav" "$work/out.wav"
expect 2 "missing output" render echorin "$work/in.wav"
expect 2 "unknown option" render echorin "$work/in.wav" "$work/out.wav" --loud
expect 2 "value that is not a number" render echorin "$work/in.wav" "$work/out.wav" --set Mix=loud
expect 2 "unknown effect" render flanger "$work/in.wav" "$work/out.wav"
expect 2 "no frames per sample" render echorin "$work/in.wav" "$work/out.wav" --block 0
expect 2 "more frames per sample than a render takes" render echorin "$work/in.wav" \
  "$work/out.wav" --block 1048577
expect 2 "frames per sample for a page" page echorin --block 4096
expect 2 "batch without its list" batch
expect 1 "missing batch list" batch "$work/no-such-list.txt"
expect 1 "missing input" render echorin "$work/missing.wav" "$work/out.wav" --module "$echorin"
expect 1 "input that is not a wave file" render echorin "$work/text.wav" "$work/out.wav" \
  --module "$echorin"
expect 1 "output in a folder that does not exist" render echorin "$work/in.wav" \
  "$work/no/such/out.wav" --module "$echorin"
expect 1 "unknown field" render echorin "$work/in.wav" "$work/out.wav" --module "$echorin" \
  --set Loudness=3
expect 1 "unknown program" render echorin "$work/in.wav" "$work/out.wav" --module "$echorin" \
  --program 7
expect 1 "missing module" render echorin "$work/in.wav" "$work/out.wav" \
  --module "$work/no-such-module.dll"
expect 1 "module that is not one of ours" render echorin "$work/in.wav" "$work/out.wav" \
  --module "$foreign"
expect 1 "another plug-in's module" render echorin "$work/in.wav" "$work/out.wav" \
  --module "$hallmere"
expect 1 "preset that is not one" render echorin "$work/in.wav" "$work/out.wav" \
  --module "$echorin" --preset "$work/text.wav"

# A batch runs every line it can, says which failed, and exits 1 for them.
{
  echo "# comment lines and empty ones are skipped"
  echo
  echo "echorin $work/in.wav $work/batch-a.wav --module $echorin --block 128"
  echo "echorin $work/in.wav $work/batch-b.wav --module $echorin --set Loudness=3"
  echo "  echorin $work/in-float.wav $work/batch-c.wav --module $echorin --program 1"
} > "$work/batch.txt"
run batch "$work/batch.txt"
status=$?
if [ "$status" -ne 1 ] || ! grep -q "batch.txt:4: no field named Loudness" "$work/err" ||
    ! grep -q "^2 of 3 renders done" "$work/log" || [ -e "$work/batch-b.wav" ] ||
    ! /usr/bin/python3 "$here/compare_renders.py" --check-like "$work/in.wav" "$work/batch-a.wav" \
      > /dev/null || ! /usr/bin/python3 "$here/compare_renders.py" --check-like \
      "$work/in-float.wav" "$work/batch-c.wav" > /dev/null; then
  echo "FAILED: batch with one bad line: exit $status"
  cat "$work/log" "$work/err"
  failures=$((failures + 1))
else
  echo "ok: batch with one bad line ($(grep -v '^ALSA' "$work/err" | head -1))"
fi

# list names every plug-in with the module it loaded for it (named here
# through the variables the host reads), not an error in its place.
names="echorin hallmere swirlen mirellon orvane tavelin"
module_env=()
for name in $names; do
  module_env+=("VELMORA_$(tr '[:lower:]' '[:upper:]' <<< "$name")_DLL=$modules/$name/win/$name.dll")
done
env "${module_env[@]}" "$wine_run" --prefix "$prefix" "$host" list > "$work/log" 2> "$work/err"
status=$?
if [ "$status" -ne 0 ]; then
  echo "FAILED: list: exit $status"
  cat "$work/log" "$work/err"
  failures=$((failures + 1))
else
  for name in $names; do
    if ! grep -qE "^$name .*\} +[A-Za-z]:\\\\[^(]*\\\\$name\.dll;" "$work/log"; then
      echo "FAILED: list does not show $name's module"
      cat "$work/log"
      failures=$((failures + 1))
    fi
  done
  echo "ok: list ($(grep -c '\.dll;' "$work/log") modules)"
fi

# Every module renders both inputs, with settings of its own, and its output
# has the input's sample format and at least its frames.
settings() {
  case $1 in
    echorin) echo "--program 1 --set LeftSpin=60" ;;
    hallmere) echo "--program Plate --set Decay=40" ;;
    swirlen) echo "--set Stereo=0" ;;
    mirellon) echo "--set Band2Gain=90" ;;
    orvane) echo "--set Threshold=-900 --set Knee=1" ;;
    tavelin) echo "--set Threshold=-2000 --set Ratio=400" ;;
  esac
}
for name in $names; do
  for input in in.wav in-float.wav; do
    rm -f "$work/out.wav"
    # shellcheck disable=SC2046
    run render "$name" "$work/$input" "$work/out.wav" --module "$modules/$name/win/$name.dll" \
      $(settings "$name")
    status=$?
    if [ "$status" -ne 0 ] || ! /usr/bin/python3 "$here/compare_renders.py" --check-like \
        "$work/$input" "$work/out.wav" > "$work/check" 2>&1; then
      echo "FAILED: $name from $input: exit $status"
      cat "$work/log" "$work/err" "$work/check"
      failures=$((failures + 1))
    else
      echo "ok: $name from $input: $(cat "$work/log")"
    fi
  done
done
[ "$failures" -eq 0 ]
