#!/bin/bash
# End-to-end run: the real ondravel.exe driven by ondravel_e2e.exe under
# 64-bit Wine, on an Xvfb display of its own, in a fresh Wine prefix.
#
#   scripts/e2e.sh [BUILD_DIR]     (default: the current directory)
#
# BUILD_DIR is a Windows (MinGW-w64) build tree holding ondravel.exe,
# tests/ondravel_e2e.exe and tests/nvml.dll. Screenshots go to
# BUILD_DIR/e2e-artifacts, the gtest report to BUILD_DIR/e2e-artifacts/e2e.xml.
# Exits with the driver's exit code (0 when every test passed).
set -u

build_dir=$(cd "${1:-.}" && pwd) || exit 2
exe="$build_dir/ondravel.exe"
driver="$build_dir/tests/ondravel_e2e.exe"
nvml="$build_dir/tests/nvml.dll"
for file in "$exe" "$driver" "$nvml"; do
  if [ ! -f "$file" ]; then
    echo "e2e: missing $file (build the Windows tree first)" >&2
    exit 2
  fi
done

artifacts="$build_dir/e2e-artifacts"
export WINEPREFIX="$build_dir/e2e-wineprefix"
export WINEDEBUG=-all
# No .NET or HTML engine downloads in a fresh prefix.
export WINEDLLOVERRIDES="mscoree,mshtml="

scripts=$(cd "$(dirname "$0")" && pwd)
xvfb_pid_file="$build_dir/e2e-xvfb.pid"
cleanup() {
  wineserver -k >/dev/null 2>&1
  if [ -f "$xvfb_pid_file" ]; then
    kill "$(cat "$xvfb_pid_file")" 2>/dev/null
    rm -f "$xvfb_pid_file"
  fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# An X display of our own, whatever DISPLAY the caller has.
rm -f "$xvfb_pid_file"
display=$("$scripts/start-xvfb.sh" "$xvfb_pid_file") || exit 2
export DISPLAY=":$display"

# A fresh prefix for every run, so no setting, tray entry or library is left
# over from an earlier one.
wineserver -k >/dev/null 2>&1
rm -rf "$WINEPREFIX" "$artifacts"
mkdir -p "$artifacts"
echo "e2e: Wine prefix $WINEPREFIX on display $DISPLAY"
wineboot -i >/dev/null 2>&1
wineserver -w

# The program's fonts ("Yu Gothic UI", "Segoe UI") mapped onto an installed
# Japanese font.
"$scripts/wine-font-setup.sh" || exit 2

log="$artifacts/e2e.log"
timeout 300 wine "$driver" \
  "--ondravel=$exe" "--nvml=$nvml" "--artifacts=$artifacts" \
  "--gtest_output=xml:$(winepath -w "$artifacts/e2e.xml" 2>/dev/null)" 2>&1 | tee "$log"
rc=${PIPESTATUS[0]}

echo "e2e: summary"
tr -d '\r' <"$log" | grep -E '^\[(==========|  PASSED  |  FAILED  )\]' | sed 's/^/  /'
echo "e2e: screenshots in $artifacts; exit code $rc"
exit "$rc"
