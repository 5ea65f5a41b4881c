#!/usr/bin/env bash
# A compressor's page in a real window while a loud passage plays, saved as
# a PNG (the GUI test that checks those pixels takes the shot):
#   scripts/panel-screenshot.sh EFFECT [OUT.png]
# EFFECT is tavelin (meter on GR) or orvane (level and attenuation bars).
# Default out/panels/EFFECT.png. Needs the cross tree built.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
effect=${1:?usage: $0 tavelin|orvane [OUT.png]}
case $effect in
  tavelin) tests=tavelin_page_wine_tests filter='TavelinPageScreenshot.*' shot=tavelin-gain-reduction ;;
  orvane) tests=orvane_page_wine_tests filter='OrvanePageStreaming.Bars*' shot=orvane-loud-passage ;;
  *) echo "panel-screenshot: no page for $effect" >&2; exit 2 ;;
esac
out=$(realpath -m "${2:-$root/out/panels/$effect.png}")
cross=$root/build/cross
shots=$(mktemp -d)
source "$root/scripts/x11-display.sh"
x11_display_start "$cross/wineprefix-display"

VELMORA_SCREENSHOTS=$shots VELMORA_TAVELIN_DLL=$cross/effects/tavelin/win/tavelin.dll \
  VELMORA_ORVANE_DLL=$cross/effects/orvane/win/orvane.dll \
  "$root/scripts/wine-run.sh" --prefix "$WINEPREFIX" "$cross/tests/wine/$tests.exe" \
  --gtest_filter="$filter" --gtest_brief=1
mkdir -p "$(dirname "$out")"
/usr/bin/python3 -c 'import sys; from PIL import Image; Image.open(sys.argv[1]).save(sys.argv[2])' \
  "$shots/$shot.bmp" "$out"
rm -rf "$shots"
echo "panel-screenshot: $effect's page saved as $out"
