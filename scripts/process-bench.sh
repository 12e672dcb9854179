#!/bin/bash
# Whole-process figures of the real ondravel.exe under 64-bit Wine: start-up
# time, size on disk, memory, handles and CPU per timer tick over about 15
# seconds, and how it exits. Runs on an Xvfb display of its own in a fresh
# Wine prefix, or in the caller's shared session (scripts/wine-session.sh),
# and only prints figures (nothing here passes or fails).
#
#   scripts/process-bench.sh [WIN_BUILD_DIR]     (default: the current directory)
#
# WIN_BUILD_DIR is a Windows (MinGW-w64) build tree holding ondravel.exe,
# bench/wine/ondravel_process_bench.exe and tests/nvml.dll (the stand-in GPU
# library; without it the GPU path is left out). Exits 0 when the figures were
# taken, non-zero only when the harness itself could not run.
set -u

build_dir=$(cd "${1:-.}" && pwd) || exit 2
exe="$build_dir/ondravel.exe"
bench="$build_dir/bench/wine/ondravel_process_bench.exe"
nvml="$build_dir/tests/nvml.dll"
for file in "$exe" "$bench"; do
  if [ ! -f "$file" ]; then
    echo "process-bench: missing $file (build the Windows tree first)" >&2
    exit 2
  fi
done
nvml_arg=()
[ -f "$nvml" ] && nvml_arg=("--nvml=$nvml")

. "$(dirname "$0")/wine-session.sh"
# The widget paints with the same fonts as in the end-to-end tests, so it
# costs what it would there; Wine's explorer (the tray) has started and
# settled in the session's start-up, so its start is not counted as the
# program's.
start_wine_session "$build_dir" process-bench || exit 2

ticks=15

find_program_pid() { wine_program_pid ondravel_process_bench; }

# What Linux sees of the same process, once a second for the same number of
# ticks, from one second after it appeared (start-up is over by then): Wine
# answers 0 for another process's private bytes, handles and CPU times, so
# those come from here. Lines: ms rss_kib anon_kib threads cpu_clock_ticks.
linux_samples=$build_dir/process-bench-linux.txt
sample_linux() {
  local pid="" i stat rest start now
  : >"$linux_samples"
  for _ in $(seq 1 300); do
    pid=$(find_program_pid) && break
    sleep 0.1
  done
  [ -n "$pid" ] || return 0
  sleep 1
  start=$(date +%s%N)
  for i in $(seq 0 "$ticks"); do
    stat=$(cat "/proc/$pid/stat" 2>/dev/null) || return 0
    rest=${stat##*) }  # past the command name, which may hold spaces
    now=$(date +%s%N)
    awk -v ms=$(((now - start) / 1000000)) -v rest="$rest" '
      /^VmRSS:/ {rss = $2} /^RssAnon:/ {anon = $2} /^Threads:/ {threads = $2}
      END {split(rest, f, " "); print ms, rss, anon, threads, f[12] + f[13]}' "/proc/$pid/status" >>"$linux_samples"
    sleep_until=$((start + (i + 1) * 1000000000))
    now=$(date +%s%N)
    [ "$now" -lt "$sleep_until" ] && sleep "$(awk -v ns=$((sleep_until - now)) 'BEGIN {printf "%.3f", ns / 1e9}')"
  done
}

print_linux_samples() {
  [ -s "$linux_samples" ] || { echo "  (the Linux process was not found)"; return; }
  awk -v hz="$(getconf CLK_TCK)" '
    {ms[NR - 1] = $1; rss[NR - 1] = $2; anon[NR - 1] = $3; thr[NR - 1] = $4; cpu[NR - 1] = $5; n = NR - 1}
    function perTick(a, b) { return (ms[b] > ms[a]) ? (cpu[b] - cpu[a]) * 1e6 / hz / ((ms[b] - ms[a]) / 1000) : 0 }
    END {
      printf "  %5s %9s %12s %12s %8s %14s\n", "tick", "ms", "RSS KiB", "anon KiB", "threads", "CPU us/tick"
      prev = -1
      for (i = 0; i <= n; i++) {
        if (i % 5 != 0 && i != n) continue
        if (prev < 0) printf "  %5d %9d %12d %12d %8d %14s\n", i, 0, rss[i], anon[i], thr[i], "-"
        else printf "  %5d %9d %12d %12d %8d %14.0f\n", i, ms[i] - ms[prev], rss[i], anon[i], thr[i], perTick(prev, i)
        prev = i
      }
      printf "  RSS %+d KiB, anon %+d KiB over %d ticks; CPU %.0f us per tick (user + system, %d ms clock)\n",
        rss[n] - rss[0], anon[n] - anon[0], n, perTick(0, n), 1000 / hz
    }' "$linux_samples"
}

sample_linux &
sampler=$!
timeout 90 wine "$bench" "--ondravel=$exe" "${nvml_arg[@]}" --ticks=$ticks 2>&1 | tr -d '\r'
rc=${PIPESTATUS[0]}
wait "$sampler"
echo
echo "The same process as Linux sees it (its own samples, from 1 s after it appeared):"
print_linux_samples
exit "$rc"
