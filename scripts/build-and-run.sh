#!/bin/bash
# Builds ondravel.exe with MinGW-w64 and runs it under 64-bit Wine: on the
# current X display when there is one, else on a virtual Xvfb display that
# lives as long as the program. Wine's prefix: $WINEPREFIX or ./build/wineprefix.
# Exit the program from its tray menu, or close the Wine session.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD:-$ROOT/build}
"$ROOT/scripts/setup-deps.sh"
cmake -S "$ROOT" -B "$BUILD/windows" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD/windows" -j"${JOBS:-2}" --target ondravel

export WINEPREFIX=${WINEPREFIX:-$BUILD/wineprefix}
if [ -z "${DISPLAY:-}" ]; then
  PID_FILE=$BUILD/xvfb-run.pid
  DISPLAY=:$("$ROOT/scripts/start-xvfb.sh" "$PID_FILE")
  export DISPLAY
  trap 'kill "$(cat "$PID_FILE")" 2>/dev/null' EXIT
  echo "No X display: running on the virtual display $DISPLAY"
fi
echo "Running $BUILD/windows/ondravel.exe under Wine"
"$ROOT/scripts/wine-run.sh" "$BUILD/windows/ondravel.exe"
