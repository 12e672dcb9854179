# Sourced by the scripts that run the Windows build under Wine.
#
#   start_wine_session BUILD_DIR NAME
#     a 64-bit Wine session for one stage, torn down by stop_wine_session or
#     when the script exits; sets WINEPREFIX, DISPLAY and WINE_XVFB_PID (the
#     X server's process), returns non-zero when the session could not be
#     made. On its own: a fresh prefix BUILD_DIR/NAME-wineprefix, booted, on
#     an Xvfb display of its own. Within a shared session (share_wine_session
#     in a calling script) it joins that session instead: its prefix, booted
#     once, and its display, with a wine server of the stage's own.
#   share_wine_session BUILD_DIR NAME
#     start_wine_session, and the scripts this one runs from here on join the
#     session rather than boot prefixes of their own: a boot costs more than
#     most stages, and the stages leave nothing behind that the next one
#     minds (each starts from a new wine server, and the tests clean up the
#     settings, tasks and files they make).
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
  trap stop_wine_session EXIT
  trap 'exit 130' INT TERM

  if [ -n "${ONDRAVEL_SHARED_WINEPREFIX:-}" ]; then
    # The caller's session: its prefix and display (DISPLAY and WINE_XVFB_PID
    # come with the environment). A wine server of this stage's own: the
    # last stage's processes and shell are gone.
    export WINEPREFIX=$ONDRAVEL_SHARED_WINEPREFIX
    WINE_SESSION_PREFIX=$WINEPREFIX
    wineserver -k >/dev/null 2>&1
    wineserver -w
    prepare_wine_prefix
    return
  fi

  export WINEPREFIX="$build_dir/$name-wineprefix"
  # The session's own prefix, remembered for the teardown: a bare
  # "wineserver -k" after WINEPREFIX changed would end another prefix's server.
  WINE_SESSION_PREFIX=$WINEPREFIX

  # An X display of our own, whatever DISPLAY the caller has.
  WINE_SESSION_XVFB_PID_FILE="$build_dir/$name-xvfb.pid"
  rm -f "$WINE_SESSION_XVFB_PID_FILE"
  display=$("$scripts/start-xvfb.sh" "$WINE_SESSION_XVFB_PID_FILE") || return 1
  export DISPLAY=":$display"
  WINE_XVFB_PID=$(cat "$WINE_SESSION_XVFB_PID_FILE") && export WINE_XVFB_PID

  # A fresh prefix every time, so no setting, tray entry or library is left
  # over from an earlier run.
  wineserver -k >/dev/null 2>&1
  rm -rf "$WINEPREFIX"
  prepare_wine_prefix
}

share_wine_session() {
  start_wine_session "$@" || return 1
  export ONDRAVEL_SHARED_WINEPREFIX=$WINEPREFIX
}

stop_wine_session() {
  if [ -n "${WINE_SESSION_PREFIX:-}" ]; then
    WINEPREFIX=$WINE_SESSION_PREFIX wineserver -k >/dev/null 2>&1
    WINE_SESSION_PREFIX=
  fi
  # Only the session that started the X server ends it.
  if [ -f "${WINE_SESSION_XVFB_PID_FILE:-}" ]; then
    kill "$(cat "$WINE_SESSION_XVFB_PID_FILE")" 2>/dev/null
    rm -f "$WINE_SESSION_XVFB_PID_FILE"
  fi
}
