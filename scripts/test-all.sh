#!/bin/bash
# The test command: builds what the tests need and runs every test, in stages:
#   the native build (g++, AddressSanitizer and UndefinedBehaviorSanitizer)
#      and the Windows build (MinGW-w64);
#   the soak, started: the real ondravel.exe for five minutes (SOAK_SECONDS)
#      under Wine, its memory and handles held against the first minute.
#      Five minutes of waiting on the program's timer, it runs in a Wine
#      session of its own alongside the stages below; its result comes last;
#   native tests: unit tests over the simulated machine, with the sanitizers;
#   fuzzing (clang): every libFuzzer target for a fixed number of inputs,
#      with AddressSanitizer, UBSan and LeakSanitizer (scripts/fuzz.sh);
#   the release package built again from a clean copy of the tree and held
#      byte for byte against the Windows build (scripts/check-reproducible.sh);
#   under Wine on Xvfb, in one Wine prefix booted once for both
#      (scripts/wine-session.sh): the Win32 layer's tests, and the end-to-end
#      tests of the real ondravel.exe, the package among them, unpacked into
#      Program Files.
# Prints each stage's seconds and the total at the end. Benchmarks and
# whole-process figures are another command's: scripts/bench-all.sh.
# Test counts come from the runs' XML reports (ctest's JUnit, GoogleTest's).
# Usage: scripts/test-all.sh [build-root]   (default: ./build)
set -uo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$ROOT/build}
JOBS=${JOBS:-2}
mkdir -p "$BUILD"
# Absolute: Wine refuses a relative WINEPREFIX, and the prefix lives in here.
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

# A run that reports no cases of its own: one test, passed or failed by its
# exit code.
count_run() {
  if [ "$1" -eq 0 ]; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
}

# ---- Stages and their clocks ----------------------------------------------------
stage_names=()
stage_seconds=()
stage_began=$SECONDS
started=$SECONDS

end_stage() {
  [ "${#stage_names[@]}" -gt "${#stage_seconds[@]}" ] && stage_seconds+=($((SECONDS - stage_began)))
  return 0
}

stage() {
  end_stage
  stage_names+=("$1")
  stage_began=$SECONDS
  printf '\n===== %s =====\n' "$1"
}

# The stage times, the counts, and the exit status.
finish() {
  local i total=$((SECONDS - started))
  end_stage
  printf '\n===== stage times =====\n'
  for i in "${!stage_names[@]}"; do
    printf '  %-50s %5d s\n' "${stage_names[$i]}" "${stage_seconds[$i]}"
  done
  printf '  %-50s %5d s (%d min %02d s)\n' "total" "$total" $((total / 60)) $((total % 60))
  [ "$failed" -eq 0 ] || status=1
  printf '\n%d passed, %d failed, %d skipped\n' "$passed" "$failed" "$skipped"
  exit $status
}

# ---- Builds ----------------------------------------------------------------------
stage "native build (sanitizers)"
cmake -S "$ROOT" -B "$BUILD/native" -DCMAKE_BUILD_TYPE=Debug -DONDRAVEL_SANITIZE=ON -DONDRAVEL_BENCH=OFF >/dev/null \
  && cmake --build "$BUILD/native" -j"$JOBS" || { echo "native build failed"; status=1; finish; }

stage "Windows build (MinGW-w64)"
cmake -S "$ROOT" -B "$BUILD/windows" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DONDRAVEL_BENCH=OFF >/dev/null \
  && cmake --build "$BUILD/windows" -j"$JOBS" || { echo "Windows build failed"; status=1; finish; }

# ---- The soak, alongside everything below -------------------------------------------
stage "soak started (runs alongside the stages below)"
soak_seconds=${SOAK_SECONDS:-300}
# A session of its own (its own prefix, display and wine server): the other
# Wine stages start and end copies of the program meanwhile, and the soak's
# copy must not be theirs to see.
soak_began=$(date +%s)
"$ROOT/scripts/soak-wine.sh" "$BUILD/windows" "$soak_seconds" >"$BUILD/soak.log" 2>&1 &
soak_pid=$!
echo "${soak_seconds} s, its log in $BUILD/soak.log"

# ---- Native ----------------------------------------------------------------------
stage "native tests"
rm -f "$BUILD/native-junit.xml"
ctest --test-dir "$BUILD/native" --output-on-failure -j"$JOBS" --output-junit "$BUILD/native-junit.xml" 2>&1 \
  | tee "$BUILD/native-ctest.log" | grep -vE '^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed'
rc=${PIPESTATUS[0]}
[ "$rc" -eq 0 ] || status=1
count_reports "$rc" "$BUILD/native-junit.xml"
# What the long native tests measured: the calls each scenario failed in
# turn, and the simulated soak's series.
grep -hE '^\[(fault injection|soak)\]' "$BUILD/native/Testing/Temporary/LastTest.log" 2>/dev/null | awk '!seen[$0]++'

stage "fuzzing (clang, sanitizers)"
"$ROOT/scripts/fuzz.sh" "$BUILD/fuzz" 2>&1 | tee "$BUILD/fuzz.log" | grep -vE '^ +Start +[0-9]+:'
rc=${PIPESTATUS[0]}
[ "$rc" -eq 0 ] || status=1
count_reports "$rc" "$BUILD/fuzz/fuzz-junit.xml"

stage "release package, built again and compared byte for byte"
"$ROOT/scripts/check-reproducible.sh" "$BUILD/windows" "$BUILD/release" 2>&1 | tee "$BUILD/reproducible.log"
rc=${PIPESTATUS[0]}
if [ "$rc" -eq 0 ]; then passed=$((passed + 1)); else failed=$((failed + 1)); status=1; fi

# ---- Under Wine -------------------------------------------------------------------
stage "Wine prefix (one boot for the two below)"
. "$ROOT/scripts/wine-session.sh"
wine_ready=0
share_wine_session "$BUILD/windows" wine-tests && wine_ready=1
[ "$wine_ready" -eq 1 ] && echo "Wine prefix $WINEPREFIX on display $DISPLAY" || echo "no Wine session"

stage "Windows-side tests under Wine"
if [ "$wine_ready" -eq 1 ]; then
  # GoogleTest reads its report path from the environment, which Wine passes
  # on; the path is the Windows name of a file here.
  rm -f "$BUILD/windows-gtest.xml"
  GTEST_OUTPUT="xml:$(winepath -w "$BUILD/windows-gtest.xml" 2>/dev/null)" \
    ctest --test-dir "$BUILD/windows" --output-on-failure -V 2>&1 | tee "$BUILD/windows-ctest.log" \
    | grep -E '^[0-9]+: \[|tests passed|tests failed|Test +#'
  rc=${PIPESTATUS[0]}
  count_reports "$rc" "$BUILD/windows-gtest.xml"
else
  rc=1
  failed=$((failed + 1))
fi
[ "$rc" -eq 0 ] || status=1

if [ -x "$ROOT/scripts/e2e.sh" ]; then
  stage "end-to-end tests under Wine"
  # The package of the stage above when there is one; else e2e.sh packs one.
  package=("$BUILD"/release/dist/ondravel-*-win-x64.zip)
  [ -f "${package[0]}" ] || package=()
  "$ROOT/scripts/e2e.sh" "$BUILD/windows" "${package[@]}" 2>&1 | tee "$BUILD/e2e.log"
  rc=${PIPESTATUS[0]}
  [ "$rc" -eq 0 ] || status=1
  count_reports "$rc" "$BUILD/windows/e2e-artifacts/e2e.xml"
fi

stop_wine_session

stage "soak under Wine (${soak_seconds} s): its end and result"
wait "$soak_pid"
rc=$?
cat "$BUILD/soak.log"
# Its log's last line is written as it ends.
echo "(the soak took $(($(stat -c %Y "$BUILD/soak.log") - soak_began)) s, alongside the stages above)"
[ "$rc" -eq 0 ] || status=1
count_run "$rc"

finish
