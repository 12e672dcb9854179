#!/bin/bash
# Fuzzing in the test command: builds the libFuzzer targets of tests/fuzz
# with clang (AddressSanitizer, UndefinedBehaviorSanitizer, LeakSanitizer)
# and runs each for its fixed number of inputs, a few seconds: first the
# kept corpus in tests/fuzz/corpus/<target>/ is replayed, then new inputs are
# tried. The kept corpus is only read here; scripts/fuzz-grow.sh grows it.
#
#   scripts/fuzz.sh [BUILD_DIR] [--build-only]     (default: ./build/fuzz)
#
# Prints one "[fuzz]" line per target: the kept inputs replayed, the coverage
# they reach and what the new inputs reached. Results go to
# BUILD_DIR/fuzz-junit.xml (one test case per target); a
# finding is saved in BUILD_DIR/fuzz-findings/ as <target>-crash-<hash> (or
# leak-, timeout-, oom-), to be replayed with
# `BUILD_DIR/tests/fuzz/<target> <file>`. Exits 0 when every target ran its
# inputs clean, 1 when one found something, 2 when the build failed.
set -u

ROOT=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${1:-$ROOT/build/fuzz}
build_only=$([ "${2:-}" = --build-only ] && echo 1 || echo 0)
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
[ "$build_only" = 0 ] || exit 0

# New inputs go to a scratch folder of the build tree, emptied first, so that
# every run does the same amount of work from the same kept corpus.
rm -rf "$build_dir/tests/fuzz/fuzz-work" "$build_dir/fuzz-findings"
ctest --test-dir "$build_dir/tests/fuzz" -L fuzz -j"$jobs" --output-on-failure \
  --output-junit "$build_dir/fuzz-junit.xml"
rc=$?

# One line per target: the kept corpus replayed, the coverage it reached, and
# what the new inputs added to it.
awk -v corpus="$ROOT/tests/fuzz/corpus" '
  /^[0-9]+\/[0-9]+ Test: / { name = $3; inited = ""; done = ""; added = "" }
  /^#[0-9]+/ && ($2 == "INITED" || $2 == "DONE") {
    for (i = 1; i < NF; ++i) if ($i == "cov:") c = $(i + 1)
    if ($2 == "INITED") inited = c; else { done = c; runs = substr($1, 2) }
  }
  /^stat::new_units_added:/ { added = $2 }
  /^Test time/ && name != "" {
    kept = 0
    cmd = "find \"" corpus "/" name "\" -type f | wc -l"; cmd | getline kept; close(cmd)
    printf "[fuzz] %s: %d kept inputs replayed, cov %s; %s inputs in all, cov %s; %s with new features\n", \
      name, kept, inited, runs, done, added
    name = ""
  }' "$build_dir/tests/fuzz/Testing/Temporary/LastTest.log" | sort

if [ -d "$build_dir/fuzz-findings" ] && [ -n "$(ls -A "$build_dir/fuzz-findings")" ]; then
  echo "fuzz: findings in $build_dir/fuzz-findings:"
  ls -l "$build_dir/fuzz-findings" | sed 1d | sed 's/^/  /'
fi
[ "$rc" -eq 0 ] || exit 1
exit 0
