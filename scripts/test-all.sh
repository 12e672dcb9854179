#!/bin/bash
# Builds both trees and runs every test:
#   1. native (Linux, g++): unit tests over the simulated machine, with
#      AddressSanitizer and UndefinedBehaviorSanitizer;
#   2. fuzzing (clang): every libFuzzer target for a fixed number of inputs,
#      with AddressSanitizer, UBSan and LeakSanitizer (scripts/fuzz.sh);
#   3. Windows (MinGW-w64): the release package built again from a clean
#      copy of the tree and held byte for byte against the first build
#      (scripts/check-reproducible.sh); the Win32 layer's tests under Wine on
#      Xvfb;
#   4. end-to-end: the real ondravel.exe driven under Wine, the package
#      among it, unpacked into Program Files;
#   5. soak: the real ondravel.exe for five minutes under Wine (SOAK_SECONDS),
#      its memory and handles sampled and held against the first minute.
# Then prints the benchmarks' figures (nothing is checked against them).
# Test counts come from the runs' XML reports (ctest's JUnit, GoogleTest's).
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

# Adds the test cases of XML reports to the totals. A report that is missing
# or unreadable counts as one failure (its run did not even report), and so
# does a run that failed ($1, its exit code) although its report shows no
# failed case.
count_reports() {
  local rc=$1 counts p f k
  shift
  if ! counts=$(python3 "$ROOT/scripts/test-counts.py" "$@"); then
    failed=$((failed + 1))
    return
  fi
  read -r p f k <<<"$counts"
  [ "$rc" -ne 0 ] && [ "$f" -eq 0 ] && f=1
  passed=$((passed + p))
  failed=$((failed + f))
  skipped=$((skipped + k))
}

section() { printf '\n===== %s =====\n' "$1"; }

section "native build (sanitizers)"
cmake -S "$ROOT" -B "$BUILD/native" -DCMAKE_BUILD_TYPE=Debug -DONDRAVEL_SANITIZE=ON -DONDRAVEL_BENCH=OFF >/dev/null \
  && cmake --build "$BUILD/native" -j"$JOBS" || { echo "native build failed"; exit 1; }
section "native tests"
rm -f "$BUILD/native-junit.xml"
ctest --test-dir "$BUILD/native" --output-on-failure -j"$JOBS" --output-junit "$BUILD/native-junit.xml" 2>&1 \
  | tee "$BUILD/native-ctest.log" | grep -vE '^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed'
rc=${PIPESTATUS[0]}
[ "$rc" -eq 0 ] || status=1
count_reports "$rc" "$BUILD/native-junit.xml"
# What the long native tests measured: the calls each scenario failed in
# turn, and the simulated soak's series.
grep -hE '^\[(fault injection|soak)\]' "$BUILD/native/Testing/Temporary/LastTest.log" 2>/dev/null | awk '!seen[$0]++'

section "fuzzing (clang, sanitizers)"
"$ROOT/scripts/fuzz.sh" "$BUILD/fuzz" 2>&1 | tee "$BUILD/fuzz.log" | grep -vE '^ +Start +[0-9]+:'
rc=${PIPESTATUS[0]}
[ "$rc" -eq 0 ] || status=1
count_reports "$rc" "$BUILD/fuzz/fuzz-junit.xml"

section "Windows build (MinGW-w64)"
cmake -S "$ROOT" -B "$BUILD/windows" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release >/dev/null \
  && cmake --build "$BUILD/windows" -j"$JOBS" || { echo "Windows build failed"; exit 1; }

section "release package, built again and compared byte for byte"
"$ROOT/scripts/check-reproducible.sh" "$BUILD/windows" "$BUILD/release" 2>&1 | tee "$BUILD/reproducible.log"
rc=${PIPESTATUS[0]}
if [ "$rc" -eq 0 ]; then passed=$((passed + 1)); else failed=$((failed + 1)); status=1; fi

section "Windows-side tests under Wine"
. "$ROOT/scripts/wine-session.sh"
if start_wine_session "$BUILD/windows" windows-tests; then
  # GoogleTest reads its report path from the environment, which Wine passes
  # on; the path is the Windows name of a file here.
  rm -f "$BUILD/windows-gtest.xml"
  GTEST_OUTPUT="xml:$(winepath -w "$BUILD/windows-gtest.xml" 2>/dev/null)" \
    ctest --test-dir "$BUILD/windows" --output-on-failure -V 2>&1 | tee "$BUILD/windows-ctest.log" \
    | grep -E '^[0-9]+: \[|tests passed|tests failed|Test +#'
  rc=${PIPESTATUS[0]}
  count_reports "$rc" "$BUILD/windows-gtest.xml"
else
  echo "no Wine session for the Windows-side tests"
  rc=1
  failed=$((failed + 1))
fi
[ "$rc" -eq 0 ] || status=1
stop_wine_session

if [ -x "$ROOT/scripts/e2e.sh" ]; then
  section "end-to-end tests under Wine"
  # The package of the stage above when there is one; else e2e.sh packs one.
  package=("$BUILD"/release/dist/ondravel-*-win-x64.zip)
  [ -f "${package[0]}" ] || package=()
  "$ROOT/scripts/e2e.sh" "$BUILD/windows" "${package[@]}" 2>&1 | tee "$BUILD/e2e.log"
  rc=${PIPESTATUS[0]}
  [ "$rc" -eq 0 ] || status=1
  count_reports "$rc" "$BUILD/windows/e2e-artifacts/e2e.xml"
fi

section "soak under Wine (the real program, ${SOAK_SECONDS:-300} s)"
"$ROOT/scripts/soak-wine.sh" "$BUILD/windows" "${SOAK_SECONDS:-300}" 2>&1 | tee "$BUILD/soak.log"
rc=${PIPESTATUS[0]}
if [ "$rc" -eq 0 ]; then passed=$((passed + 1)); else failed=$((failed + 1)); status=1; fi

# ---- Benchmarks: figures only, never part of the counts or the exit status.
section "benchmarks"
"$ROOT/scripts/bench-all.sh" "$BUILD" || echo "(benchmarks not run)"
section "whole-process figures under Wine"
"$ROOT/scripts/process-bench.sh" "$BUILD/windows" || echo "(not run)"

[ "$failed" -eq 0 ] || status=1
printf '\n%d passed, %d failed, %d skipped\n' "$passed" "$failed" "$skipped"
exit $status
