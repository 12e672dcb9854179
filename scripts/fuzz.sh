#!/bin/bash
# Fuzzing in the test command: builds the libFuzzer targets of tests/fuzz
# with clang (AddressSanitizer, UndefinedBehaviorSanitizer, LeakSanitizer)
# and runs each for its fixed number of inputs, a few seconds, starting from
# its seeds in tests/fuzz/corpus/<target>/.
#
#   scripts/fuzz.sh [BUILD_DIR]     (default: ./build/fuzz)
#
# Results go to BUILD_DIR/fuzz-junit.xml (one test case per target); a
# finding is saved in BUILD_DIR/fuzz-findings/ as <target>-crash-<hash> (or
# leak-, timeout-, oom-), to be replayed with
# `BUILD_DIR/tests/fuzz/<target> <file>`. Exits 0 when every target ran its
# inputs clean, 1 when one found something, 2 when the build failed.
set -u

ROOT=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${1:-$ROOT/build/fuzz}
jobs=${JOBS:-2}
mkdir -p "$build_dir" && build_dir=$(cd "$build_dir" && pwd) || exit 2
rm -f "$build_dir/fuzz-junit.xml"

for tool in clang clang++; do
  command -v "$tool" >/dev/null || { echo "fuzz: $tool is missing (scripts/setup-deps.sh installs it)" >&2; exit 2; }
done

# Debug for full line information in a finding's stack; the targets add -O1
# themselves, as libFuzzer wants, so that a few seconds cover many inputs.
cmake -S "$ROOT" -B "$build_dir" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
  -DONDRAVEL_FUZZ=ON -DONDRAVEL_BENCH=OFF >/dev/null || { echo "fuzz: configure failed" >&2; exit 2; }
cmake --build "$build_dir" -j"$jobs" --target ondravel_fuzz >"$build_dir/fuzz-build.log" 2>&1 || {
  tail -40 "$build_dir/fuzz-build.log"
  echo "fuzz: build failed (whole log: $build_dir/fuzz-build.log)" >&2
  exit 2
}

# Each run starts from the seeds alone: what an earlier run found is dropped,
# so every run does the same amount of work.
rm -rf "$build_dir/tests/fuzz/fuzz-work" "$build_dir/fuzz-findings"
ctest --test-dir "$build_dir/tests/fuzz" -L fuzz -j"$jobs" --output-on-failure \
  --output-junit "$build_dir/fuzz-junit.xml"
rc=$?

if [ -d "$build_dir/fuzz-findings" ] && [ -n "$(ls -A "$build_dir/fuzz-findings")" ]; then
  echo "fuzz: findings in $build_dir/fuzz-findings:"
  ls -l "$build_dir/fuzz-findings" | sed 1d | sed 's/^/  /'
fi
[ "$rc" -eq 0 ] || exit 1
exit 0
