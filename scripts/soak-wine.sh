#!/bin/bash
# The real ondravel.exe for a long run under 64-bit Wine, on an Xvfb display
# of its own in a fresh Wine prefix, or in the caller's shared session
# (scripts/wine-session.sh): the stand-in GPU library changes its
# temperature every second and the report window is opened and closed every
# 30 seconds (tests/wine_soak/soak_driver.cpp). Every 10 seconds the driver
# reports the program's handle count and this script adds what Linux sees of
# the same process: resident memory, anonymous memory, open file descriptors,
# threads. GDI and USER objects cannot be counted from outside under Wine
# (GetGuiResources answers 0 for every process); they print as n/a.
#
#   scripts/soak-wine.sh WIN_BUILD_DIR [SECONDS]     (default 300)
#
# WIN_BUILD_DIR is a Windows (MinGW-w64) build tree holding ondravel.exe,
# tests/ondravel_soak_driver.exe and tests/nvml.dll. Prints the series and
# fails (exit 1) when the last sample's resident memory exceeds the sample at
# one minute by more than 256 KiB, or its handle count exceeds it at all, or
# the program did not run through and end with exit code 0.
set -u

build_dir=$(cd "${1:-.}" && pwd) || exit 2
seconds=${2:-300}
baseline_second=60
rss_allowance_kib=256
exe="$build_dir/ondravel.exe"
driver="$build_dir/tests/ondravel_soak_driver.exe"
nvml="$build_dir/tests/nvml.dll"
for file in "$exe" "$driver" "$nvml"; do
  if [ ! -f "$file" ]; then
    echo "soak-wine: missing $file (build the Windows tree first)" >&2
    exit 2
  fi
done
if [ "$seconds" -lt $((baseline_second + 10)) ]; then
  echo "soak-wine: the run must last at least $((baseline_second + 10)) s" >&2
  exit 2
fi

. "$(dirname "$0")/wine-session.sh"
start_wine_session "$build_dir" soak || exit 2
echo "soak-wine: ${seconds} s in Wine prefix $WINEPREFIX on display $DISPLAY"


# "rss anon fds threads" of the process, in KiB and counts.
linux_figures() {
  local pid=$1 fds
  fds=$(find "/proc/$pid/fd" -mindepth 1 -maxdepth 1 2>/dev/null | wc -l)
  awk -v fds="$fds" '/^VmRSS:/ {rss = $2} /^RssAnon:/ {anon = $2} /^Threads:/ {threads = $2}
    END {print rss + 0, anon + 0, fds, threads + 0}' "/proc/$pid/status" 2>/dev/null
}

series="$build_dir/soak-wine-series.txt"
: >"$series"
driver_log="$build_dir/soak-wine-driver.log"
pid=""
# Read line by line as the driver writes them (no buffering filter between),
# so that Linux is sampled when the driver samples the handles.
: >"$driver_log"
timeout $((seconds + 180)) wine "$driver" "--ondravel=$exe" "--nvml=$nvml" "--seconds=$seconds" 2>&1 | {
  while IFS= read -r line; do
    line=${line%$'\r'}
    echo "$line" >>"$driver_log"
    read -r kind second rest <<<"$line"
    case "$kind" in
      sample)
        [ -n "$pid" ] || pid=$(wine_program_pid ondravel_soak_driver) || pid=""
        figures=$([ -n "$pid" ] && linux_figures "$pid")
        # second rss anon fds threads handles gdi user
        echo "$second ${figures:-0 0 0 0} $(echo "$rest" | sed 's/[a-z]*=//g')" >>"$series"
        ;;
      report) echo "soak-wine: ${second} s: both reports $rest" ;;
      exit | fail) echo "soak-wine: $kind $second $rest" ;;
    esac
  done
}
rc=${PIPESTATUS[0]}
stop_wine_session

echo "soak-wine: the series (RSS and anonymous memory from Linux, handles from Wine's handle table)"
awk -v base="$baseline_second" -v allowance="$rss_allowance_kib" '
  BEGIN {printf "  %7s %9s %9s %5s %8s %8s %5s %5s\n", "second", "RSS KiB", "anon KiB", "fds", "threads", "handles", "GDI", "USER"}
  {printf "  %7d %9d %9d %5d %8d %8s %5s %5s\n", $1, $2, $3, $4, $5, $6, $7, $8
   if ($1 == base) {baseRss = $2; baseHandles = $6; haveBase = 1}
   lastRss = $2; lastHandles = $6; lastSecond = $1}
  END {
    if (!haveBase) {print "soak-wine: no sample at " base " s"; exit 1}
    bad = 0
    printf "soak-wine: from %d s to %d s: RSS %+d KiB (allowed +%d), handles %+d (allowed +0)\n",
      base, lastSecond, lastRss - baseRss, allowance, lastHandles - baseHandles
    if (baseRss == 0 || lastRss == 0) {print "soak-wine: the process was not found in /proc"; bad = 1}
    if (baseHandles !~ /^[0-9]+$/ || lastHandles !~ /^[0-9]+$/) {print "soak-wine: no handle count"; bad = 1}
    if (lastRss - baseRss > allowance) {print "soak-wine: resident memory grew"; bad = 1}
    if (lastHandles - baseHandles > 0) {print "soak-wine: handles grew"; bad = 1}
    exit bad
  }' "$series"
judged=$?

if [ "$rc" -ne 0 ] || ! grep -qx 'exit 0' "$driver_log"; then
  echo "soak-wine: FAILED: the run did not go through (driver exit code $rc; log $driver_log)"
  exit 1
fi
if [ "$judged" -ne 0 ]; then
  echo "soak-wine: FAILED"
  exit 1
fi
echo "soak-wine: passed"
