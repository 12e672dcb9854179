#!/bin/bash
# Makes the program's fonts render in the Wine prefix $WINEPREFIX: "Yu Gothic
# UI" (widget, report window) and "Segoe UI" (tray icon digits) are Windows
# fonts, so Wine is told to use Japanese-capable fonts of this machine instead.
set -euo pipefail
: "${WINEPREFIX:?}"
export WINEDEBUG=-all
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wineboot -i >/dev/null 2>&1
fi
for face in "Yu Gothic UI" "Segoe UI" "MS UI Gothic" "Meiryo UI"; do
  wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$face" /d "Noto Sans CJK JP" /f >/dev/null 2>&1
done
wineserver -w
