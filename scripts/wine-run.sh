#!/bin/bash
# Runs a Windows program under 64-bit Wine on the current X display, in the
# prefix $WINEPREFIX (default: a prefix beside this build), and passes its
# exit code on.
set -u
export WINEDEBUG=${WINEDEBUG:--all}
export WINEPREFIX=${WINEPREFIX:-/tmp/ondravel-wineprefix}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wineboot -i >/dev/null 2>&1
  wineserver -w
fi
exec wine "$@"
