#!/usr/bin/env bash
# Tavelin's page in a real window while a loud passage plays, meter on GR,
# saved as a PNG (the GUI test that checks those pixels takes the shot):
#   scripts/panel-screenshot.sh [OUT.png]
# Default out/panels/tavelin.png. Needs the cross tree built.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-$root/out/panels/tavelin.png}")
cross=$root/build/cross
shots=$(mktemp -d)
source "$root/scripts/x11-display.sh"
x11_display_start "$cross/wineprefix-display"

VELMORA_SCREENSHOTS=$shots VELMORA_TAVELIN_DLL=$cross/effects/tavelin/win/tavelin.dll \
  "$root/scripts/wine-run.sh" --prefix "$WINEPREFIX" "$cross/tests/wine/tavelin_page_wine_tests.exe" \
  --gtest_filter='TavelinPageScreenshot.*' --gtest_brief=1
mkdir -p "$(dirname "$out")"
/usr/bin/python3 -c 'import sys; from PIL import Image; Image.open(sys.argv[1]).save(sys.argv[2])' \
  "$shots/tavelin-gain-reduction.bmp" "$out"
rm -rf "$shots"
echo "panel-screenshot: Tavelin's page saved as $out"
