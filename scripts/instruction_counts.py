#!/usr/bin/env python3
"""Instructions per tick and per report build, counted by callgrind over the
simulated machine (bench/instruction_count.cpp), with the functions that
take most of each.

    instruction_counts.py BENCH_BUILD_DIR [--count N]

BENCH_BUILD_DIR is an optimised native build tree holding
bench/ondravel_instruction_count. Prints figures only; exit code 0 even when
nothing could be counted (it says why).
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

WORKS = (
    ("tick-with-drives", "tick with the drive pass (every fifth)"),
    ("tick", "tick without the drive pass"),
    ("temperature-report", "temperature report build"),
    ("hardware-report", "hardware report build"),
)
# The parts shown under each tick, by function name as callgrind prints it.
TICK_PARTS = (
    ("refreshSensors(bool)", "sensor refresh"),
    ("acpiZones()", "  thermal zone query"),
    ("refreshDriveTemps()", "  drive pass"),
    ("updateTrayAndWidget()", "tray and widget refresh"),
    ("makeTempIcon(double)", "  tray icon drawing"),
    ("paintWidget(plat::WindowTag*)", "widget paint"),
    ("widgetLines()", "widget lines (built twice)"),
    ("fmt[abi:cxx11](wchar_t const*, ...)", "  fmt calls in all"),
)


def count(exe, work, times):
    """(instructions per round, {function: inclusive per round}) or an error text."""
    with tempfile.TemporaryDirectory() as directory:
        out = os.path.join(directory, "callgrind.out")
        run = subprocess.run(["valgrind", "--tool=callgrind", "--toggle-collect=ondravel_measured",
                              "--callgrind-out-file=" + out, exe, work, str(times)],
                             capture_output=True, text=True)
        if run.returncode != 0:
            return "valgrind failed: " + (run.stderr.strip().splitlines() or ["?"])[-1]
        collected = re.search(r"Collected : (\d+)", run.stderr)
        if not collected:
            return "no instruction count in valgrind's output"
        parts = {}
        if shutil.which("callgrind_annotate"):
            annotated = subprocess.run(["callgrind_annotate", "--inclusive=yes", "--threshold=100", out],
                                       capture_output=True, text=True).stdout
            for line in annotated.splitlines():
                m = re.match(r"\s*([\d,]+) \([^)]*\)\s+\S*?:(.*) \[", line)
                if m:
                    parts.setdefault(m.group(2).strip(), int(m.group(1).replace(",", "")) / times)
        return int(collected.group(1)) / times, parts


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--count", type=int, default=200)
    args = parser.parse_args()
    exe = os.path.join(os.path.abspath(args.build), "bench", "ondravel_instruction_count")
    if shutil.which("valgrind") is None:
        print("  not counted: valgrind is not installed")
        return 0
    if not os.path.isfile(exe):
        print("  not counted: %s is missing (build the benchmarks first)" % exe)
        return 0
    print("  %-42s %14s" % ("", "instructions"))
    for work, label in WORKS:
        result = count(exe, work, args.count)
        if isinstance(result, str):
            print("  %-42s %14s  (%s)" % (label, "n/a", result))
            continue
        per_round, parts = result
        print("  %-42s %14.0f" % (label, per_round))
        if work.startswith("tick"):
            for function, part in TICK_PARTS:
                if function in parts:
                    print("    %-40s %14.0f  %5.1f%%" % (part, parts[function], 100.0 * parts[function] / per_round))
    print("  (mean of %d rounds after one unmeasured round; callgrind, optimised native build over the simulated "
          "machine)" % args.count)
    return 0


if __name__ == "__main__":
    sys.exit(main())
