#!/usr/bin/env bash
# Shows a help topic in Wine's winhlp32 on a private Xvfb and saves a
# screenshot of the screen:
#   scripts/help-screenshot.sh [FILE.HLP] [NUMBER] [OUT.png]
# Defaults: topic 250 (Tavelin's knee) of the cross tree's duo.HLP, saved as
# build/help-topic.png. Needs the cross tree built (help_show.exe). The Wine
# tests themselves run with the null graphics driver; this uses a prefix of
# its own with the X11 driver.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
hlp=$(realpath "${1:-$root/build/cross/effects/tavelin/win/duo.HLP}")
number=${2:-250}
out=${3:-$root/build/help-topic.png}
prefix=$root/build/cross/help-screenshot-prefix
show=$root/build/cross/tests/wine/help_show.exe
wineserver=/usr/lib/wine/wineserver
[ -x "$wineserver" ] || wineserver=$(command -v wineserver)

fifo=$(mktemp -u)
mkfifo "$fifo"
Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp 5>"$fifo" 2>/dev/null &
xvfb=$!
cleanup() {
  WINEPREFIX=$prefix "$wineserver" -k 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  rm -f "$fifo"
}
trap cleanup EXIT
read -r display <"$fifo"
export DISPLAY=:$display

# The prefix is prepared by wine-run.sh (which picks the null driver), then
# switched to the X11 driver; the server is let go so the desktop follows.
"$root/scripts/wine-run.sh" --prefix "$prefix" reg add 'HKCU\Software\Wine\Drivers' \
  /v Graphics /d x11 /f >/dev/null 2>&1
WINEPREFIX=$prefix "$wineserver" -w

winpath="Z:${hlp//\//\\}"
"$root/scripts/wine-run.sh" --prefix "$prefix" "$show" "$winpath" "$number" 8 &
shown=$!
sleep 5
import -window root "$out"
wait "$shown"
echo "help-screenshot: topic $number of $hlp saved as $out"
