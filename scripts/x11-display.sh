# Sourced by the scripts that need real windows on screen: starts a private
# Xvfb and readies a Wine prefix with the X11 graphics driver there.
#   x11_display_start PREFIX
# exports DISPLAY and WINEPREFIX and stops both on exit. The Wine tests run
# with the null graphics driver; these prefixes are their own.
x11_display_start() {
  x11_prefix=$1
  x11_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
  x11_wineserver=/usr/lib/wine/wineserver
  [ -x "$x11_wineserver" ] || x11_wineserver=$(command -v wineserver)
  x11_fifo=$(mktemp -u)
  mkfifo "$x11_fifo"
  Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp 5>"$x11_fifo" 2>/dev/null &
  x11_xvfb=$!
  trap x11_display_stop EXIT
  local display
  read -r display <"$x11_fifo"
  export DISPLAY=:$display WINEPREFIX=$x11_prefix
  # The prefix is prepared by wine-run.sh (which picks the null driver), then
  # switched to the X11 driver; the server is let go so the desktop follows.
  "$x11_root/scripts/wine-run.sh" --prefix "$x11_prefix" reg add 'HKCU\Software\Wine\Drivers' \
    /v Graphics /d x11 /f >/dev/null 2>&1
  # Wine draws its own window frames: a bare X server has no window manager
  # to wait for when a window is hidden.
  "$x11_root/scripts/wine-run.sh" --prefix "$x11_prefix" reg add 'HKCU\Software\Wine\X11 Driver' \
    /v Managed /d N /f >/dev/null 2>&1
  "$x11_wineserver" -w
}

x11_display_stop() {
  WINEPREFIX=$x11_prefix "$x11_wineserver" -k 2>/dev/null || true
  kill "$x11_xvfb" 2>/dev/null || true
  rm -f "$x11_fifo"
}
