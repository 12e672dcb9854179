#!/bin/bash
# The kept fuzz corpus, grown; and where each target's coverage stops growing.
#
#   scripts/fuzz-grow.sh [--seconds N] [TARGET...]
#       Grows tests/fuzz/corpus/<target>/ (every target when none is named):
#       each target runs N seconds (default 300) from its kept corpus, new
#       inputs going to a scratch folder, then `-merge=1` adds to the kept
#       corpus those of them that reach code or features it did not. Commit
#       what it adds; the test command (scripts/fuzz.sh) replays it.
#
#   scripts/fuzz-grow.sh --measure [--seconds N] [--repeats K] [TARGET...]
#       From the seeds alone (the named files scripts/fuzz.sh's seed maker
#       writes, not the grown ones), runs each target K times (default 3,
#       libFuzzer seeds 1..K) for N seconds (default 60) and prints, for each
#       run, the number of inputs after which its edge coverage (`cov:`) grew
#       for the last time, the coverage then, and the inputs run in all. The
#       run counts in tests/fuzz/CMakeLists.txt come from these figures.
#
# Both build the targets first with scripts/fuzz.sh, into BUILD_DIR
# (default ./build/fuzz; set BUILD_DIR to change it). JOBS targets run at once
# (default 2).
set -u

ROOT=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$ROOT/build/fuzz}
jobs=${JOBS:-2}
measure=0
seconds=""
repeats=3
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --measure) measure=1 ;;
    --seconds) seconds=$2; shift ;;
    --repeats) repeats=$2; shift ;;
    -*) echo "fuzz-grow: unknown option $1" >&2; exit 2 ;;
    *) targets+=("$1") ;;
  esac
  shift
done
[ -n "$seconds" ] || seconds=$([ "$measure" = 1 ] && echo 60 || echo 300)

mkdir -p "$build_dir" && build_dir=$(cd "$build_dir" && pwd) || exit 2
JOBS=$jobs "$ROOT/scripts/fuzz.sh" "$build_dir" --build-only || exit 2
bin=$build_dir/tests/fuzz
corpus=$ROOT/tests/fuzz/corpus
if [ ${#targets[@]} -eq 0 ]; then
  for source in "$ROOT"/tests/fuzz/fuzz_*.cpp; do targets+=("$(basename "$source" .cpp)"); done
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1

# The inputs after which `cov:` last grew, that coverage, and all inputs run,
# read from a libFuzzer log ("#N  NEW  cov: C ft: ...", "#N  DONE  cov: C").
plateau() {
  awk '/^#[0-9]+/ && / cov: / {
         n = substr($1, 2) + 0
         for (i = 1; i < NF; ++i) if ($i == "cov:") c = $(i + 1) + 0
         if (c > best) { best = c; at = n }
         last = n
       }
       END { printf "%d %d %d\n", at, best, last }' "$1"
}

# One measuring run: target, libFuzzer seed.
measure_one() {
  local target=$1 seed=$2 dir=$scratch/$1-$2
  mkdir -p "$dir/seeds" "$dir/new"
  # The seed maker's files have names; the grown ones are content hashes.
  find "$corpus/$target" -maxdepth 1 -type f -regextype posix-extended ! -regex '.*/[0-9a-f]{40}' \
    -exec cp {} "$dir/seeds/" \;
  "$bin/$target" "$dir/new" "$dir/seeds" -seed="$seed" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=1024 \
    -print_final_stats=1 -artifact_prefix="$dir/" >"$dir/log" 2>&1
  read -r at cov runs < <(plateau "$dir/log")
  printf '%-28s seed %d: cov %4d reached after %9d inputs, %9d run in %ss\n' "$target" "$seed" "$cov" "$at" "$runs" \
    "$seconds"
}

grow_one() {
  local target=$1 dir=$scratch/$1
  mkdir -p "$dir/new" "$corpus/$target"
  local before
  before=$(find "$corpus/$target" -type f | wc -l)
  "$bin/$target" "$dir/new" "$corpus/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=1024 \
    -artifact_prefix="$dir/" >"$dir/log" 2>&1
  local rc=$?
  "$bin/$target" -merge=1 "$corpus/$target" "$dir/new" >"$dir/merge.log" 2>&1
  local after
  after=$(find "$corpus/$target" -type f | wc -l)
  read -r _ cov runs < <(plateau "$dir/log")
  printf '%-28s %9d inputs, cov %4d; corpus %d -> %d files%s\n' "$target" "$runs" "$cov" "$before" "$after" \
    "$([ "$rc" -eq 0 ] || echo "; FINDING, see $dir/log")"
  [ "$rc" -eq 0 ] || cp "$dir/log" "$build_dir/fuzz-grow-$target.log"
}

running=0
for target in "${targets[@]}"; do
  [ -x "$bin/$target" ] || { echo "fuzz-grow: no target $target" >&2; exit 2; }
  if [ "$measure" = 1 ]; then
    for seed in $(seq 1 "$repeats"); do
      measure_one "$target" "$seed" &
      running=$((running + 1))
      if [ "$running" -ge "$jobs" ]; then wait -n; running=$((running - 1)); fi
    done
  else
    grow_one "$target" &
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then wait -n; running=$((running - 1)); fi
  fi
done
wait
