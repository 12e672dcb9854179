#!/bin/bash
# Runs a Windows program under 64-bit Wine on the current X display, in the
# prefix $WINEPREFIX (default: /tmp/ondravel-wineprefix), made ready as every
# prefix is (wine-session.sh), and passes its exit code on.
set -u
export WINEPREFIX=${WINEPREFIX:-/tmp/ondravel-wineprefix}
. "$(dirname "$0")/wine-session.sh"
prepare_wine_prefix
exec wine "$@"
