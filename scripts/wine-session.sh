# Sourced by the scripts that run the Windows build under Wine.
#
#   start_wine_session BUILD_DIR NAME
#     a fresh 64-bit Wine prefix BUILD_DIR/NAME-wineprefix on an Xvfb display
#     of its own, torn down by stop_wine_session or when the script exits;
#     sets WINEPREFIX and DISPLAY, returns non-zero when the session could not
#     be made.
#   prepare_wine_prefix
#     the start-up every prefix gets, fresh or not: boots $WINEPREFIX when it
#     has not been made yet, maps the program's fonts once, and runs one
#     program in it so that the prefix's first-start work (services, the
#     shell) is over before ours starts.
#   wine_program_pid DRIVER_NAME
#     the Linux process id of ondravel.exe running in $WINEPREFIX, leaving out
#     the process whose command line names DRIVER_NAME (the program that
#     started it and passes it the path); non-zero when there is none.

prepare_wine_prefix() {
  : "${WINEPREFIX:?}"
  export WINEDEBUG=${WINEDEBUG:--all}
  # No .NET or HTML engine downloads in a fresh prefix.
  export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot -i >/dev/null 2>&1
    wineserver -w
  fi
  # "Yu Gothic UI" (widget, report window) and "Segoe UI" (tray icon digits)
  # are Windows fonts: Wine is told to use an installed Japanese font instead.
  if ! grep -q 'Yu Gothic UI' "$WINEPREFIX/user.reg" 2>/dev/null; then
    local face
    for face in "Yu Gothic UI" "Segoe UI" "MS UI Gothic" "Meiryo UI"; do
      wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$face" /d "Noto Sans CJK JP" /f >/dev/null 2>&1
    done
    wineserver -w  # the registry reaches user.reg when the server ends
  fi
  wine cmd /c exit >/dev/null 2>&1
}

wine_program_pid() {
  local driver=$1 dir
  for dir in /proc/[0-9]*; do
    grep -qa 'ondravel\.exe' "$dir/cmdline" 2>/dev/null || continue
    grep -qaF "$driver" "$dir/cmdline" 2>/dev/null && continue
    # Our own prefix, so no copy of another session can match.
    tr '\0' '\n' <"$dir/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" || continue
    echo "${dir#/proc/}"
    return 0
  done
  return 1
}

start_wine_session() {
  local build_dir=$1 name=$2 scripts display
  scripts=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
  export WINEPREFIX="$build_dir/$name-wineprefix"
  # The session's own prefix, remembered for the teardown: a bare
  # "wineserver -k" after WINEPREFIX changed would end another prefix's server.
  WINE_SESSION_PREFIX=$WINEPREFIX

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
  prepare_wine_prefix
}

stop_wine_session() {
  if [ -n "${WINE_SESSION_PREFIX:-}" ]; then
    WINEPREFIX=$WINE_SESSION_PREFIX wineserver -k >/dev/null 2>&1
    WINE_SESSION_PREFIX=
  fi
  if [ -f "${WINE_SESSION_XVFB_PID_FILE:-}" ]; then
    kill "$(cat "$WINE_SESSION_XVFB_PID_FILE")" 2>/dev/null
    rm -f "$WINE_SESSION_XVFB_PID_FILE"
  fi
}
