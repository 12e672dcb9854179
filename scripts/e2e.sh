#!/bin/bash
# End-to-end run: the real ondravel.exe driven by ondravel_e2e.exe under
# 64-bit Wine, on an Xvfb display of its own, in a fresh Wine prefix.
#
#   scripts/e2e.sh [BUILD_DIR]     (default: the current directory)
#
# BUILD_DIR is a Windows (MinGW-w64) build tree holding ondravel.exe,
# tests/ondravel_e2e.exe, tests/nvml.dll and tests/ondravel_planted.dll.
# Screenshots go to BUILD_DIR/e2e-artifacts, the gtest report to
# BUILD_DIR/e2e-artifacts/e2e.xml.
# Exits with the driver's exit code (0 when every test passed).
set -u

build_dir=$(cd "${1:-.}" && pwd) || exit 2
exe="$build_dir/ondravel.exe"
driver="$build_dir/tests/ondravel_e2e.exe"
nvml="$build_dir/tests/nvml.dll"
planted="$build_dir/tests/ondravel_planted.dll"
for file in "$exe" "$driver" "$nvml" "$planted"; do
  if [ ! -f "$file" ]; then
    echo "e2e: missing $file (build the Windows tree first)" >&2
    exit 2
  fi
done

artifacts="$build_dir/e2e-artifacts"
rm -rf "$artifacts"
mkdir -p "$artifacts"
. "$(dirname "$0")/wine-session.sh"
start_wine_session "$build_dir" e2e || exit 2
echo "e2e: Wine prefix $WINEPREFIX on display $DISPLAY"
# Windows looks for a library in a program's own folder before the system's;
# Wine prefers its own copies unless told otherwise. The planted-library test
# puts libraries of these names beside a copy of the program.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}dxgi,nvml,cfgmgr32,uxtheme,dwmapi=n,b"

log="$artifacts/e2e.log"
timeout 300 wine "$driver" \
  "--ondravel=$exe" "--nvml=$nvml" "--planted=$planted" "--artifacts=$artifacts" \
  "--gtest_output=xml:$(winepath -w "$artifacts/e2e.xml" 2>/dev/null)" 2>&1 | tee "$log"
rc=${PIPESTATUS[0]}

echo "e2e: summary"
tr -d '\r' <"$log" | grep -E '^\[(==========|  PASSED  |  FAILED  )\]' | sed 's/^/  /'
echo "e2e: screenshots in $artifacts; exit code $rc"
exit "$rc"
