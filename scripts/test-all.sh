#!/bin/bash
# Builds both trees and runs every test:
#   1. native (Linux, g++): unit tests over the simulated machine, with
#      AddressSanitizer and UndefinedBehaviorSanitizer;
#   2. Windows (MinGW-w64): the Win32 layer's tests under Wine on Xvfb;
#   3. end-to-end: the real ondravel.exe driven under Wine.
# Then prints the tick benchmark's figures from an optimised native build.
# Usage: scripts/test-all.sh [build-root]   (default: ./build)
set -uo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$ROOT/build}
JOBS=${JOBS:-2}
mkdir -p "$BUILD"
# Absolute: Wine refuses a relative WINEPREFIX, and the prefixes live in here.
BUILD=$(cd "$BUILD" && pwd)

"$ROOT/scripts/setup-deps.sh" || exit 1

passed=0
failed=0
skipped=0
status=0

# Adds the counts of one ctest summary ("... tests failed out of N") to the totals.
count_ctest() {
  local log=$1 line total nfail
  line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -1)
  if [ -z "$line" ]; then
    failed=$((failed + 1))
    return
  fi
  nfail=$(sed -E 's/.* ([0-9]+) tests? failed out of.*/\1/' <<<"$line")
  total=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$line")
  passed=$((passed + total - nfail))
  failed=$((failed + nfail))
}

# Adds the counts of the GoogleTest summaries in a log ("[  PASSED  ] N tests.",
# "[  FAILED  ] N tests, listed below:", "[  SKIPPED ] N tests, ...").
count_gtest() {
  local log=$1 p f k
  sum() { grep -E "^([0-9]+: )?\\[  $1 *\\] [0-9]+ tests?$2" "$log" | grep -oE '\] [0-9]+' | awk '{s += $2} END {print s + 0}'; }
  p=$(sum PASSED '\.')
  f=$(sum FAILED ', listed below')
  k=$(sum SKIPPED ', listed below')
  if [ "$p" -eq 0 ] && [ "$f" -eq 0 ]; then
    failed=$((failed + 1))  # the binary did not even report
    return
  fi
  passed=$((passed + p))
  failed=$((failed + f))
  skipped=$((skipped + k))
}

section() { printf '\n===== %s =====\n' "$1"; }

section "native build (sanitizers)"
cmake -S "$ROOT" -B "$BUILD/native" -DCMAKE_BUILD_TYPE=Debug -DONDRAVEL_SANITIZE=ON -DONDRAVEL_BENCH=OFF >/dev/null \
  && cmake --build "$BUILD/native" -j"$JOBS" || { echo "native build failed"; exit 1; }
section "native tests"
ctest --test-dir "$BUILD/native" --output-on-failure -j"$JOBS" 2>&1 | tee "$BUILD/native-ctest.log" | grep -vE '^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed'
[ "${PIPESTATUS[0]}" -eq 0 ] || status=1
count_ctest "$BUILD/native-ctest.log"

section "Windows build (MinGW-w64)"
cmake -S "$ROOT" -B "$BUILD/windows" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release >/dev/null \
  && cmake --build "$BUILD/windows" -j"$JOBS" || { echo "Windows build failed"; exit 1; }

XVFB_PID_FILE=$BUILD/xvfb.pid
WIN_TESTS_PREFIX=$BUILD/windows/wineprefix
DISPLAY_NUMBER=$("$ROOT/scripts/start-xvfb.sh" "$XVFB_PID_FILE") || exit 1
export DISPLAY=:$DISPLAY_NUMBER
# Only this run's own Wine server: WINEPREFIX is unset again further down, and
# a bare "wineserver -k" would then end the default prefix's.
trap 'kill "$(cat "$XVFB_PID_FILE")" 2>/dev/null; WINEPREFIX=$WIN_TESTS_PREFIX wineserver -k 2>/dev/null' EXIT

section "Windows-side tests under Wine"
export WINEPREFIX=$WIN_TESTS_PREFIX
ctest --test-dir "$BUILD/windows" --output-on-failure -V 2>&1 | tee "$BUILD/windows-ctest.log" \
  | grep -E '^[0-9]+: \[|tests passed|tests failed|Test +#'
[ "${PIPESTATUS[0]}" -eq 0 ] || status=1
count_gtest "$BUILD/windows-ctest.log"
WINEPREFIX=$WINEPREFIX wineserver -k 2>/dev/null
unset WINEPREFIX

if [ -x "$ROOT/scripts/e2e.sh" ]; then
  section "end-to-end tests under Wine"
  "$ROOT/scripts/e2e.sh" "$BUILD/windows" 2>&1 | tee "$BUILD/e2e.log"
  [ "${PIPESTATUS[0]}" -eq 0 ] || status=1
  count_gtest "$BUILD/e2e.log"
fi

section "whole-process figures under Wine"
"$ROOT/scripts/process-bench.sh" "$BUILD/windows" || echo "(not run)"

section "tick benchmark (optimised native build)"
cmake -S "$ROOT" -B "$BUILD/bench" -DCMAKE_BUILD_TYPE=Release -DONDRAVEL_TESTS=OFF >/dev/null \
  && cmake --build "$BUILD/bench" -j"$JOBS" --target ondravel_bench >/dev/null \
  && "$BUILD/bench/bench/ondravel_bench" --benchmark_min_time=0.2 || echo "(benchmark not run)"

[ "$failed" -eq 0 ] || status=1
printf '\n%d passed, %d failed, %d skipped\n' "$passed" "$failed" "$skipped"
exit $status
