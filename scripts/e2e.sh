#!/bin/bash
# End-to-end run: the real ondravel.exe driven by ondravel_e2e.exe under
# 64-bit Wine, on an Xvfb display of its own in a fresh Wine prefix, or in the
# caller's shared session (scripts/wine-session.sh).
#
#   scripts/e2e.sh [BUILD_DIR [PACKAGE_ZIP]]     (default: the current directory)
#
# BUILD_DIR is a Windows (MinGW-w64) build tree holding ondravel.exe,
# tests/ondravel_e2e.exe, tests/nvml.dll and tests/ondravel_planted.dll.
# PACKAGE_ZIP, the release package (scripts/package.sh), is unpacked into a
# fresh C:\Program Files\Ondravel of the prefix, where a user would put it,
# and tried from there; without it, BUILD_DIR's ondravel.exe and the guides
# are packed as the release is.
# Screenshots go to BUILD_DIR/e2e-artifacts, the gtest report to
# BUILD_DIR/e2e-artifacts/e2e.xml.
# Exits with the driver's exit code (0 when every test passed).
set -u

build_dir=$(cd "${1:-.}" && pwd) || exit 2
package=${2:-}
if [ -n "$package" ] && [ ! -f "$package" ]; then
  echo "e2e: no package $package" >&2
  exit 2
fi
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
scripts=$(cd "$(dirname "$0")" && pwd)
if [ -z "$package" ]; then
  package="$artifacts/ondravel-package.zip"
  SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-0} python3 "$scripts/pack_release.py" "$package" \
    "$exe" "$scripts/../README.ja.md" "$scripts/../README.md" || exit 2
fi
. "$scripts/wine-session.sh"
start_wine_session "$build_dir" e2e || exit 2
echo "e2e: Wine prefix $WINEPREFIX on display $DISPLAY"
installed="$WINEPREFIX/drive_c/Program Files/Ondravel"
rm -rf "$installed"
python3 -m zipfile -e "$package" "$installed" || exit 2
echo "e2e: $(basename "$package") unpacked into $(winepath -w "$installed" 2>/dev/null)"
# Windows looks for a library in a program's own folder before the system's;
# Wine prefers its own copies unless told otherwise. The planted-library test
# puts libraries of these names beside a copy of the program.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}dxgi,nvml,cfgmgr32,uxtheme,dwmapi,wtsapi32=n,b"

log="$artifacts/e2e.log"
timeout 300 wine "$driver" \
  "--ondravel=$exe" "--nvml=$nvml" "--planted=$planted" "--artifacts=$artifacts" \
  "--installed=$(winepath -w "$installed/ondravel.exe" 2>/dev/null)" \
  "--gtest_output=xml:$(winepath -w "$artifacts/e2e.xml" 2>/dev/null)" 2>&1 | tee "$log"
rc=${PIPESTATUS[0]}

echo "e2e: summary"
tr -d '\r' <"$log" | grep -E '^\[(==========|  PASSED  |  FAILED  )\]' | sed 's/^/  /'
echo "e2e: screenshots in $artifacts; exit code $rc"
exit "$rc"
