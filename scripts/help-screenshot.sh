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
source "$root/scripts/x11-display.sh"
x11_display_start "$prefix"

winpath="Z:${hlp//\//\\}"
"$root/scripts/wine-run.sh" --prefix "$prefix" "$show" "$winpath" "$number" 8 &
shown=$!
sleep 5
import -window root "$out"
wait "$shown"
echo "help-screenshot: topic $number of $hlp saved as $out"
