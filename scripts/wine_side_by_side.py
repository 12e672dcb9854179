#!/usr/bin/env python3
"""ondravel.exe and the floor program side by side under Wine.

    wine_side_by_side.py WIN_BUILD_DIR [--runs N] [--ticks N] [--strace-ticks N] [--starts N]

Run by scripts/wine-side-by-side.sh inside a Wine session of its own (it sets
WINEPREFIX and DISPLAY and installs the stand-in GPU library); not meant to be
started alone. After one untimed start of each (the first program after the
session began would load the system's libraries for both), the two run for
the same number of ticks one after the other in the order A B B A (repeated
for more runs), then start a few more times in the same order only to be
timed to their first paint. Every figure is read from the Linux side:

  CPU per tick      the summed on-CPU time of all the process's threads
                    (/proc/PID/task/*/schedstat, nanoseconds; /proc/PID/stat
                    in 10 ms clock ticks alongside), sampled once a second
                    half way between two timer ticks. A run's figure is the
                    mean over the five tick positions (the program's drive
                    pass comes every fifth tick) of each position's median,
                    so the host's occasional stalls of tens of milliseconds,
                    which hit both programs alike, do not count. The same is
                    taken of Wine's server, Wine's explorer (the tray) and
                    the X server: what the calls cost outside the process.
  resident memory   VmRSS after the warm-up and the sampled ticks
  first paint       from process start to the widget's background on screen,
                    timed by ondravel_paint_probe.exe (median of all starts),
                    and the process's CPU time until then
  system calls      strace -f -c over a whole number of ticks: exact counts

Prints one table with ondravel / floor ratios and each run's figures. Exit
code 0 whatever was measured; what could not be measured is said in its
place.
"""
import argparse
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

TICK_S = 1.0
WARMUP_S = 3.0           # after the first paint, before anything is sampled
PHASE_POLL_S = 0.005
PHASE_WINDOW_S = 2.0
DRIVE_PASS_EVERY = 5
CLK_TCK = os.sysconf("SC_CLK_TCK")


class Program:
    def __init__(self, name, exe, window_class, exit_command=None, args=()):
        self.name, self.exe, self.window_class = name, exe, window_class
        self.exit_command, self.args = exit_command, list(args)
        self.probe = None  # ondravel_paint_probe.exe, which starts it


# ---- the Linux view of a Wine process ---------------------------------------------

def wine_processes(prefix):
    """(pid, lower-case file name of its program) of every process started
    in this Wine prefix."""
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/environ" % entry, "rb") as f:
                if ("WINEPREFIX=" + prefix).encode() not in f.read().split(b"\0"):
                    continue
            with open("/proc/%s/cmdline" % entry, "rb") as f:
                argv0 = f.read().split(b"\0")[0].decode("utf-8", "replace")
        except OSError:
            continue  # gone, or not ours to read
        yield int(entry), argv0.replace("/", "\\").rsplit("\\", 1)[-1].lower()


def find_linux_pid(exe_name, prefix, timeout_s=10.0):
    """The process of the program exe_name in this Wine prefix."""
    deadline = time.monotonic() + timeout_s
    while time.monotonic() < deadline:
        for pid, name in wine_processes(prefix):
            if name == exe_name.lower():
                return pid
        time.sleep(0.05)
    return None


def cpu_ns(pid):
    """On-CPU nanoseconds of all threads so far, from schedstat."""
    total = 0
    for tid in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/schedstat" % (pid, tid)) as f:
                total += int(f.read().split()[0])
        except (OSError, ValueError, IndexError):
            pass  # a thread that ended between the listing and the read
    return total


def stat_ticks(pid):
    """utime + stime of the whole process, in clock ticks."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def rss_kib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return None


def platform_pids(prefix):
    """Wine's server and explorer (the tray) of this prefix, and the X
    server, by name: what the program's calls also cost outside its own
    process."""
    found = {}
    for pid, name in wine_processes(prefix):
        if name.startswith("wineserver"):
            found["wineserver"] = pid
        elif name == "explorer.exe":
            found["explorer"] = pid
    xvfb = os.environ.get("SIDE_BY_SIDE_XVFB_PID", "")
    if xvfb.isdigit():
        found["Xvfb"] = int(xvfb)
    return found


def cpu_ns_of(pids):
    """On-CPU nanoseconds of each named process (0 once it is gone)."""
    totals = {}
    for name, pid in pids.items():
        try:
            totals[name] = cpu_ns(pid)
        except OSError:
            totals[name] = 0
    return totals


def tick_phase(pid):
    """The moment (time.monotonic modulo one second) at which the program's
    timer tick runs: where its CPU time jumps most, polled every 5 ms."""
    jumps = []
    last_t, last_cpu = time.monotonic(), cpu_ns(pid)
    end = last_t + PHASE_WINDOW_S
    while last_t < end:
        time.sleep(PHASE_POLL_S)
        t, cpu = time.monotonic(), cpu_ns(pid)
        jumps.append((cpu - last_cpu, last_t))
        last_t, last_cpu = t, cpu
    _, at = max(jumps)
    return at % TICK_S


def sleep_until(moment):
    left = moment - time.monotonic()
    if left > 0:
        time.sleep(left)


def next_between_ticks(phase, after):
    """The first moment after `after` that lies half way between two ticks."""
    moment = (after - after % TICK_S) + phase + TICK_S / 2
    while moment <= after:
        moment += TICK_S
    return moment


def cpu_per_tick_us(deltas_ns):
    """Mean over the tick positions of each position's median, microseconds."""
    positions = [deltas_ns[i::DRIVE_PASS_EVERY] for i in range(DRIVE_PASS_EVERY)]
    medians = [statistics.median(p) for p in positions if p]
    return statistics.mean(medians) / 1000.0, [m / 1000.0 for m in medians]


def strace_calls(pid, phase, ticks):
    """System calls over exactly `ticks` ticks, or None and why."""
    if shutil.which("strace") is None:
        return None, "strace is not installed"
    with tempfile.NamedTemporaryFile(prefix="strace-", suffix=".txt", delete=False) as out:
        path = out.name
    start = next_between_ticks(phase, time.monotonic() + 0.5)
    # Attached a little early; the window still holds exactly `ticks` ticks.
    sleep_until(start - 0.3)
    tracer = subprocess.Popen(["strace", "-f", "-c", "-o", path, "-p", str(pid)],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    sleep_until(start + ticks * TICK_S)
    tracer.send_signal(signal.SIGINT)
    try:
        tracer.wait(timeout=20)
    except subprocess.TimeoutExpired:
        tracer.kill()
        return None, "strace did not detach"
    try:
        with open(path) as f:
            lines = f.read().splitlines()
    finally:
        os.unlink(path)
    for line in lines:
        fields = line.split()
        if fields and fields[-1] == "total":
            return int(fields[3]) / ticks, None
    return None, "strace printed no summary (attach refused?)"


# ---- one run ------------------------------------------------------------------------

def start(program, result):
    """Starts the program through the probe and waits for its first paint;
    the probe, or None with result["error"] set."""
    command = ["wine", program.probe, "--exe=" + program.exe, "--class=" + program.window_class]
    if program.exit_command is not None:
        command.append("--exit-command=%d" % program.exit_command)
    if program.args:
        command.append("--args=" + " ".join(program.args))
    probe = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, text=True)
    for line in probe.stdout:
        key, _, value = line.strip().partition(" ")
        if key == "first_paint_ms":
            result["first_paint_ms"] = float(value)
        elif key == "widget_lines":
            result["lines"] = int(float(value))
            return probe
        elif key == "error":
            result["error"] = value
            break
    result.setdefault("error", "the probe ended without a first paint")
    stop(probe, result)
    return None


def stop(probe, result):
    """Has the probe end the program (its exit command) and waits for both."""
    try:
        probe.stdin.close()
        for line in probe.stdout:
            key, _, value = line.strip().partition(" ")
            if key == "exit_code":
                result["exit_code"] = int(float(value))
            elif key == "error":
                result.setdefault("error", value)
        probe.wait(timeout=30)
    except (OSError, subprocess.TimeoutExpired):
        probe.kill()


def run(program, ticks, strace_ticks, prefix):
    """One long run: first paint, then CPU, memory and system calls."""
    result = {"program": program.name}
    probe = start(program, result)
    if probe is None:
        return result
    try:
        startup_cpu(program, prefix, result)
        pid = find_linux_pid(os.path.basename(program.exe), prefix)
        if pid is None:
            result["error"] = "its Linux process was not found"
            return result
        others = platform_pids(prefix)
        time.sleep(WARMUP_S)
        phase = tick_phase(pid)
        moment = next_between_ticks(phase, time.monotonic())
        samples = []
        for _ in range(ticks + 1):
            sleep_until(moment)
            samples.append((cpu_ns(pid), stat_ticks(pid), cpu_ns_of(others)))
            moment += TICK_S
        deltas = [b[0] - a[0] for a, b in zip(samples, samples[1:])]
        result["cpu_us"], result["positions_us"] = cpu_per_tick_us(deltas)
        result["stat_us"] = (samples[-1][1] - samples[0][1]) * 1e6 / CLK_TCK / ticks
        by_process = {name: cpu_per_tick_us([b[2][name] - a[2][name] for a, b in zip(samples, samples[1:])])[0]
                      for name in others}
        result["platform_us"] = sum(by_process.values()) if by_process else None
        result["platform_by"] = by_process
        result["rss_kib"] = rss_kib(pid)
        result["syscalls"], result["strace_note"] = strace_calls(pid, phase, strace_ticks)
        return result
    except (OSError, ValueError) as error:
        result["error"] = str(error)
        return result
    finally:
        stop(probe, result)


def start_only(program, prefix):
    """A start that is only timed to its first paint, then ended."""
    result = {"program": program.name}
    probe = start(program, result)
    if probe is not None:
        startup_cpu(program, prefix, result)
        stop(probe, result)
    return result


def startup_cpu(program, prefix, result):
    """The CPU time the process used up to its first paint: read just after
    the paint, while it waits for its first timer tick a second later."""
    pid = find_linux_pid(os.path.basename(program.exe), prefix)
    if pid is not None:
        result["startup_cpu_ms"] = cpu_ns(pid) / 1e6


def host_times():
    """(busy, total) clock ticks of all CPUs so far, from /proc/stat."""
    with open("/proc/stat") as f:
        fields = [int(v) for v in f.readline().split()[1:]]
    idle = fields[3] + (fields[4] if len(fields) > 4 else 0)  # idle and iowait
    return sum(fields) - idle, sum(fields)


# ---- the table ------------------------------------------------------------------------

def combined(results, key, how):
    values = [r[key] for r in results if r.get(key) is not None]
    return how(values) if values else None


def print_table(names, runs, starts, ticks, strace_ticks):
    rows = [
        # label, key, how runs combine, format, ratio shown
        ("CPU per tick, us", "cpu_us", statistics.mean, "%.0f", True),
        ("  /proc/PID/stat, 10 ms steps", "stat_us", statistics.mean, "%.0f", False),
        ("  wineserver+explorer+Xvfb, us", "platform_us", statistics.mean, "%.0f", True),
        ("resident memory, KiB", "rss_kib", statistics.mean, "%.0f", True),
        ("first paint, ms (median)", "first_paint_ms", statistics.median, "%.0f", True),
        ("  CPU until then, ms (median)", "startup_cpu_ms", statistics.median, "%.0f", True),
        ("system calls per tick", "syscalls", statistics.mean, "%.1f", True),
    ]
    a, b = names
    print("  %-32s %10s %10s %7s" % ("", a, b, "ratio"))
    for label, key, how, form, with_ratio in rows:
        pool = starts if key in ("first_paint_ms", "startup_cpu_ms") else runs
        va = combined([r for r in pool if r["program"] == a and "error" not in r], key, how)
        vb = combined([r for r in pool if r["program"] == b and "error" not in r], key, how)
        ratio = "%.2f" % (va / vb) if with_ratio and va is not None and vb else "-"
        print("  %-32s %10s %10s %7s" % (label, form % va if va is not None else "n/a",
                                         form % vb if vb is not None else "n/a", ratio))
    print()
    print("  long runs in order (%d ticks sampled after %.0f s of warm-up; strace over %d ticks):"
          % (ticks, WARMUP_S, strace_ticks))
    for r in runs:
        if "error" in r:
            print("    %-9s not measured: %s" % (r["program"], r["error"]))
            continue
        positions = " ".join("%.0f" % p for p in r["positions_us"])
        calls = "%.1f" % r["syscalls"] if r.get("syscalls") is not None else "n/a (%s)" % r.get("strace_note")
        platform = ", ".join("%s %.0f" % item for item in sorted(r["platform_by"].items()))
        print("    %-9s %d lines; CPU %.0f us/tick, by tick position %s; platform us/tick: %s; RSS %s KiB; "
              "%s syscalls/tick" % (r["program"], r.get("lines", 0), r["cpu_us"], positions, platform or "n/a",
                                    r["rss_kib"], calls))
    for name in names:
        paints = ["%.0f" % r["first_paint_ms"] for r in starts if r["program"] == name and "first_paint_ms" in r]
        cpu = ["%.0f" % r["startup_cpu_ms"] for r in starts if r["program"] == name and "startup_cpu_ms" in r]
        print("    %-9s first paints, ms: %s (CPU until then: %s)" % (name, " ".join(paints) or "none",
                                                                     " ".join(cpu) or "n/a"))
    failed = [r for r in starts if "error" in r]
    for r in failed:
        print("    %-9s a start failed: %s" % (r["program"], r["error"]))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--runs", type=int, default=2, help="long runs of each program, in the order ABBA")
    parser.add_argument("--ticks", type=int, default=20)
    parser.add_argument("--strace-ticks", type=int, default=5)
    parser.add_argument("--starts", type=int, default=3, help="extra starts of each, timed to the first paint")
    args = parser.parse_args()
    prefix = os.environ.get("WINEPREFIX")
    if not prefix:
        print("  not measured: no Wine session (WINEPREFIX is not set)")
        return 0
    build = os.path.abspath(args.build)
    probe = os.path.join(build, "bench", "wine", "ondravel_paint_probe.exe")
    ondravel = Program("ondravel", os.path.join(build, "ondravel.exe"), "ODVWidget", exit_command=106)
    floor = Program("floor", os.path.join(build, "bench", "wine", "ondravel_floor.exe"), "ODVFloor")
    for path in (probe, ondravel.exe, floor.exe):
        if not os.path.isfile(path):
            print("  not measured: %s is missing (build the Windows tree first)" % path)
            return 0
    ondravel.probe = floor.probe = probe

    def abba(count):
        return ([ondravel, floor, floor, ondravel] * ((count + 1) // 2))[:2 * count]

    # One start of each first, untimed: the first program to load the
    # system's libraries after the session began would pay for both.
    warm = start_only(ondravel, prefix)
    # The floor shows as many lines as the program does here.
    floor.args = ["--lines=%d" % warm.get("lines", 1)]
    start_only(floor, prefix)

    runs, starts = [], []
    host_before = host_times()
    for program in abba(args.runs):
        runs.append(run(program, args.ticks, args.strace_ticks, prefix))
        r = runs[-1]
        print("  run %d: %s, %s" % (len(runs), program.name, r.get("error") or "%.0f us/tick" % r["cpu_us"]),
              flush=True)
    for program in abba(args.starts):
        starts.append(start_only(program, prefix))
    busy, total = (after - before for after, before in zip(host_times(), host_before))
    print()
    print_table((ondravel.name, floor.name), runs, runs + starts, args.ticks, args.strace_ticks)
    print("  the host's CPUs were %.0f%% busy meanwhile (all work on the machine, others' included)"
          % (100.0 * busy / total if total else 0.0))
    return 0


if __name__ == "__main__":
    sys.exit(main())
