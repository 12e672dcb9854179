#!/bin/bash
# Every figure of the project, from one command (bench/RESULTS.md quotes it);
# the test command (scripts/test-all.sh) takes none of them:
#   1. the size of the release ondravel.exe and its ten largest contributors,
#      from the linker map;
#   2. ondravel.exe and the floor program side by side under Wine (CPU per
#      tick, resident memory, first paint, system calls per tick, each as
#      ondravel / floor);
#   3. the whole process under Wine: start-up time, memory, handles and CPU
#      per tick over 15 ticks, and how it exits (scripts/process-bench.sh);
#   4. instructions per tick and per report build under callgrind;
#   5. the same work timed by Google Benchmark.
# Builds what is missing: the Windows tree BUILD_ROOT/windows (MinGW-w64,
# Release, as the tests use it, with the benchmarks) and the optimised native
# tree BUILD_ROOT/bench. Both Wine parts run in one Wine prefix, booted once.
#
#   scripts/bench-all.sh [BUILD_ROOT]     (default: ./build)
#
# Prints figures only, and exits 0 even when a measurement cannot be taken:
# it says why in its place.
set -u

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$ROOT/build}
JOBS=${JOBS:-2}
mkdir -p "$BUILD"
BUILD=$(cd "$BUILD" && pwd)

section() { printf '\n===== %s =====\n' "$1"; }

windows_ready=0
if cmake -S "$ROOT" -B "$BUILD/windows" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" \
     -DCMAKE_BUILD_TYPE=Release -DONDRAVEL_BENCH=ON >/dev/null 2>&1 \
   && cmake --build "$BUILD/windows" -j"$JOBS" >"$BUILD/bench-windows-build.log" 2>&1; then
  windows_ready=1
fi

section "size of the release ondravel.exe"
if [ "$windows_ready" -eq 1 ] && [ -f "$BUILD/windows/ondravel.map" ]; then
  python3 "$ROOT/scripts/exe_contributors.py" "$BUILD/windows/ondravel.map" "$BUILD/windows/ondravel.exe" \
    || echo "  (the linker map could not be read)"
else
  echo "  not measured: the Windows build failed (see $BUILD/bench-windows-build.log)"
fi

wine_ready=0
if [ "$windows_ready" -eq 1 ]; then
  . "$ROOT/scripts/wine-session.sh"
  share_wine_session "$BUILD/windows" bench >/dev/null 2>&1 && wine_ready=1
fi

section "ondravel.exe and the floor program side by side under Wine"
if [ "$wine_ready" -eq 1 ]; then
  timeout 600 "$ROOT/scripts/wine-side-by-side.sh" "$BUILD/windows" || echo "  (the Wine session could not be made)"
else
  echo "  not measured: no Windows build or no Wine session"
fi

section "the whole process under Wine"
if [ "$wine_ready" -eq 1 ]; then
  "$ROOT/scripts/process-bench.sh" "$BUILD/windows" || echo "  (the figures could not be taken)"
else
  echo "  not measured: no Windows build or no Wine session"
fi
[ "$wine_ready" -eq 1 ] && stop_wine_session

bench_ready=0
if cmake -S "$ROOT" -B "$BUILD/bench" -DCMAKE_BUILD_TYPE=Release -DONDRAVEL_TESTS=OFF >/dev/null 2>&1 \
   && cmake --build "$BUILD/bench" -j"$JOBS" --target ondravel_bench ondravel_instruction_count \
        >"$BUILD/bench-native-build.log" 2>&1; then
  bench_ready=1
fi

section "instructions per tick and per report (callgrind)"
if [ "$bench_ready" -eq 1 ]; then
  python3 "$ROOT/scripts/instruction_counts.py" "$BUILD/bench"
else
  echo "  not counted: the optimised native build failed (see $BUILD/bench-native-build.log)"
fi

section "the same work timed (Google Benchmark, optimised native build)"
if [ "$bench_ready" -eq 1 ]; then
  "$BUILD/bench/bench/ondravel_bench" --benchmark_min_time=0.2 2>&1 || echo "  (the benchmark did not finish)"
else
  echo "  not timed: the optimised native build failed (see $BUILD/bench-native-build.log)"
fi
exit 0
