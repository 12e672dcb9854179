#!/bin/bash
# ondravel.exe and the floor program (bench/wine/floor.cpp) side by side
# under 64-bit Wine (a session of its own, or the caller's shared one, see
# scripts/wine-session.sh) with the stand-in GPU library in the system
# directory for the run: CPU per tick,
# resident memory, time to the first widget paint and system calls per tick,
# each as ondravel / floor. See scripts/wine_side_by_side.py for how each
# figure is taken.
#
#   scripts/wine-side-by-side.sh WIN_BUILD_DIR [options of wine_side_by_side.py]
#
# Prints figures only and exits 0 unless the session itself could not be made.
set -u

build_dir=$(cd "${1:?Windows build directory}" && pwd) || exit 2
shift
nvml="$build_dir/tests/nvml.dll"
if [ ! -f "$nvml" ]; then
  echo "  not measured: $nvml is missing (build the Windows tree first)"
  exit 0
fi

. "$(dirname "$0")/wine-session.sh"
start_wine_session "$build_dir" side-by-side || { echo "  not measured: no Wine session"; exit 2; }
# Where the program and the floor look for the GPU library; taken away again
# at the end, for whatever runs in the prefix next.
installed_nvml="$WINEPREFIX/drive_c/windows/system32/nvml.dll"
cp "$nvml" "$installed_nvml"
# Wine's explorer (the tray) starts with the first program; let it settle so
# its start-up is not counted as the first run's.
wine cmd /c exit >/dev/null 2>&1
# The X server's CPU counts with the platform's share of each tick.
export SIDE_BY_SIDE_XVFB_PID=$WINE_XVFB_PID

python3 "$(dirname "$0")/wine_side_by_side.py" "$build_dir" "$@"

excess="$build_dir/bench/wine/ondravel_excess_cost.exe"
echo
if [ -f "$excess" ]; then
  timeout 120 wine "$excess" 2>/dev/null | tr -d '\r' || echo "  (the known extra work could not be timed)"
else
  echo "  known extra work not timed: $excess is missing"
fi
rm -f "$installed_nvml"
