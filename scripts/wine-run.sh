#!/usr/bin/env bash
# Runs a cross-built program under Wine with the build tree's own prefix,
# preparing that prefix once. Used as the cross tree's test emulator:
#   wine-run.sh --prefix DIR PROGRAM [ARGS...]
set -euo pipefail

prefix=${WINEPREFIX:-$(pwd)/wineprefix}
if [ "${1:-}" = "--prefix" ]; then
  prefix=$2
  shift 2
fi

wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine)
wineserver=$(dirname "$wine")/wineserver
[ -x "$wineserver" ] || wineserver=$(command -v wineserver)
# No debugger on a crash: a test that crashes fails at once instead of
# waiting for one.
export WINEPREFIX=$prefix WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml,winedbg.exe=}

mkdir -p "$(dirname "$prefix")"
(
  flock 9
  if [ ! -f "$prefix/.velmora-ready" ]; then
    "$wine" wineboot -i >/dev/null 2>&1 || true
    "$wineserver" -w || true
    touch "$prefix/.velmora-ready"
  fi
  # Without a display the tests still need top-level windows (a shown panel
  # for the filters that post only to a visible one): the null graphics
  # driver. It is chosen when the server starts the desktop, so the server
  # is let go once after the setting is made.
  if [ ! -f "$prefix/.velmora-null-display" ]; then
    "$wine" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1 || true
    "$wineserver" -w || true
    touch "$prefix/.velmora-null-display"
  fi
) 9>"$prefix.lock"

exec "$wine" "$@"
