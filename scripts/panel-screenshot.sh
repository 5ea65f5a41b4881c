#!/usr/bin/env bash
# A module's property page in the platform's property frame, in a real
# window under Wine on a private display, saved as a PNG:
#   scripts/panel-screenshot.sh EFFECT OUT.png [velmora-host page options...]
# e.g. --play IN.wav --at 2 to take it two seconds into a stream, or
# --set FIELD=VALUE for the settings shown. Needs the cross tree built.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
[ $# -ge 2 ] || { echo "usage: $0 EFFECT OUT.png [velmora-host page options...]" >&2; exit 2; }
effect=$1
out=$(realpath -m "$2")
shift 2
cross=$root/build/cross
source "$root/scripts/x11-display.sh"
x11_display_start "$cross/wineprefix-display"
mkdir -p "$(dirname "$out")"
"$root/scripts/wine-run.sh" --prefix "$WINEPREFIX" "$cross/tools/host/velmora-host.exe" \
  page "$effect" --module "$cross/effects/$effect/win/$effect.dll" --screenshot "$out" "$@" \
  2> >(grep -v '^ALSA' >&2)
