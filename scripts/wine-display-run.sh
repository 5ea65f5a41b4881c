#!/usr/bin/env bash
# Runs a Windows program under Wine with real windows: a private Xvfb and
# a prefix of its own with the X11 graphics driver.
#   scripts/wine-display-run.sh PREFIX PROGRAM [ARGS...]
# For the GUI tests, which CTest runs through this rather than through the
# null-driver prefix the other Wine tests share.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
[ $# -ge 2 ] || { echo "usage: $0 PREFIX PROGRAM [ARGS...]" >&2; exit 2; }
prefix=$1
shift
source "$root/scripts/x11-display.sh"
x11_display_start "$prefix"
status=0
"$root/scripts/wine-run.sh" --prefix "$WINEPREFIX" "$@" || status=$?
exit "$status"
