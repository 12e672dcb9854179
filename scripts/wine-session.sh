# Sourced by the scripts that run the Windows build under Wine: a fresh
# 64-bit Wine prefix on an Xvfb display of its own, with the program's fonts
# mapped onto an installed Japanese font, torn down when the script exits.
#
#   start_wine_session BUILD_DIR NAME
#
# sets WINEPREFIX to BUILD_DIR/NAME-wineprefix and DISPLAY to the new display;
# returns non-zero when the session could not be made.

start_wine_session() {
  local build_dir=$1 name=$2 scripts display
  scripts=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
  export WINEPREFIX="$build_dir/$name-wineprefix"
  export WINEDEBUG=-all
  # No .NET or HTML engine downloads in a fresh prefix.
  export WINEDLLOVERRIDES="mscoree,mshtml="

  WINE_SESSION_XVFB_PID_FILE="$build_dir/$name-xvfb.pid"
  trap stop_wine_session EXIT
  trap 'exit 130' INT TERM

  # An X display of our own, whatever DISPLAY the caller has.
  rm -f "$WINE_SESSION_XVFB_PID_FILE"
  display=$("$scripts/start-xvfb.sh" "$WINE_SESSION_XVFB_PID_FILE") || return 1
  export DISPLAY=":$display"

  # A fresh prefix every time, so no setting, tray entry or library is left
  # over from an earlier run.
  wineserver -k >/dev/null 2>&1
  rm -rf "$WINEPREFIX"
  wineboot -i >/dev/null 2>&1
  wineserver -w
  # "Yu Gothic UI" and "Segoe UI" mapped onto an installed Japanese font.
  "$scripts/wine-font-setup.sh"
}

stop_wine_session() {
  wineserver -k >/dev/null 2>&1
  if [ -f "${WINE_SESSION_XVFB_PID_FILE:-}" ]; then
    kill "$(cat "$WINE_SESSION_XVFB_PID_FILE")" 2>/dev/null
    rm -f "$WINE_SESSION_XVFB_PID_FILE"
  fi
}
