#!/usr/bin/env bash
# velmora-host page on a private display: each module with a page shows it
# in the property frame on a live filter while a file streams, and the
# picture is the page at the size the page reports; refusals (a missing
# input, another effect's module, a bad option) end with one
# line, a non-zero exit and no picture left behind.
#   host_page_test.sh PREFIX HOST_EXE MODULE_DIR WORK_DIR EFFECT:WIDTHxHEIGHT...
set -uo pipefail
prefix=$1 host=$2 modules=$3 work=$4
shift 4
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work"
mkdir -p "$work"
/usr/bin/python3 "$here/make_test_wav.py" "$work/in.wav" 2 3000 || exit 1

# One private display and prefix for every run.
source "$here/../../scripts/x11-display.sh"
x11_display_start "$prefix"
wine_run=$here/../../scripts/wine-run.sh
run() {
  local name=$1
  shift
  "$wine_run" --prefix "$WINEPREFIX" "$host" "$@" > "$work/$name.out" 2> "$work/$name.err"
  echo $? > "$work/$name.rc"
}
for page in "$@"; do
  effect=${page%%:*}
  run "$effect" page "$effect" --module "$modules/$effect/win/$effect.dll" --play "$work/in.wav" \
    --screenshot "$work/$effect.png" --at 1
done
run missing page echorin --module "$modules/echorin/win/echorin.dll" --play "$work/none.wav" \
  --screenshot "$work/missing.png"
run wrongmodule page hallmere --module "$modules/echorin/win/echorin.dll" --screenshot "$work/wrongmodule.png"
run usage page echorin --at 1

failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
for page in "$@"; do
  effect=${page%%:*} size=${page#*:}
  rc=$(cat "$work/$effect.rc" 2>/dev/null || echo none)
  [ "$rc" = 0 ] || { fail "$effect: exit $rc"; cat "$work/$effect.err"; continue; }
  got=$(/usr/bin/python3 -c 'import sys; from PIL import Image; w, h = Image.open(sys.argv[1]).size; print(f"{w}x{h}")' "$work/$effect.png")
  [ "$got" = "$size" ] || fail "$effect: the picture is $got, the page $size"
  # A page is drawn, not a blank: many colours.
  colours=$(/usr/bin/python3 -c 'import sys; from PIL import Image; print(len(Image.open(sys.argv[1]).convert("RGB").getcolors(1 << 24)))' "$work/$effect.png")
  [ "$colours" -gt 200 ] || fail "$effect: only $colours colours in the picture"
  grep -q "saved $effect's page" "$work/$effect.out" || fail "$effect: no summary line"
done
expect_refusal() {
  local name=$1 want=$2 text=$3
  local rc
  rc=$(cat "$work/$name.rc" 2>/dev/null || echo none)
  [ "$rc" = "$want" ] || fail "$name: exit $rc, expected $want"
  [ "$(grep -vc '^ALSA' "$work/$name.err")" = 1 ] || fail "$name: not one line on stderr"
  grep -q -- "$text" "$work/$name.err" || fail "$name: stderr does not say \"$text\": $(cat "$work/$name.err")"
  [ ! -e "$work/$name.png" ] || fail "$name: a picture was left behind"
}
expect_refusal missing 1 "none.wav"
expect_refusal wrongmodule 1 "does not make the Velmora Hallmere filter"
expect_refusal usage 2 "--at needs --screenshot"
[ "$failures" -eq 0 ] && echo "host page: every check passed"
exit $((failures > 0))
