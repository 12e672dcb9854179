#!/usr/bin/env python3
"""What an executable's bytes are made of, from the GNU linker's map.

    exe_contributors.py MAP EXE [--top N]

Prints the file size, then the N largest contributors: each object file
(an archive member is named as archive(member)), the import stubs of one
system library folded into one entry. Only input sections that land in the
file count; uninitialised data and debug sections (stripped) do not.
"""
import argparse
import os
import re
import sys
from collections import defaultdict

# Output sections that hold no bytes of the stripped file.
NOT_IN_FILE = re.compile(r"^\.(bss|debug|zdebug|stab|edata$)|^/DISCARD/")
# " .text   0x0000000140001000   0x530 file" or the address line under a long name.
INPUT_LINE = re.compile(r"^ (\S+)?\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$")
# Import-library stubs carry only these sections (and an 8-byte jump).
IMPORT_SECTION = re.compile(r"^\.idata\$\d$")


def read_sections(lines):
    """Yields (output section, input section, size, file) for every input
    section the linker placed, from the memory-map part of the map."""
    output = None
    pending_name = None
    in_map = False
    for line in lines:
        line = line.rstrip("\n")
        if line.startswith("Linker script and memory map"):
            in_map = True
            continue
        if not in_map:
            continue
        if line and not line.startswith(" "):
            output = line.split()[0]
            pending_name = None
            continue
        if output is None or NOT_IN_FILE.search(output):
            continue
        stripped = line.strip()
        if re.fullmatch(r"\S+", stripped) and line.startswith(" .") or stripped.startswith("COMMON"):
            # A long input section name stands alone; its address, size and
            # file follow on the next line.
            pending_name = stripped
            continue
        m = INPUT_LINE.match(line)
        if not m:
            pending_name = None
            continue
        name = m.group(1) or pending_name
        pending_name = None
        if name is None or name.startswith("*") or not name.startswith((".", "COMMON")):
            continue
        size = int(m.group(3), 16)
        if size:
            yield output, name, size, m.group(4).strip()


def short(path):
    """archive(member) or the object file, without directories."""
    if re.search(r"\.ltrans\d*\.ltrans\.o$", path):
        return "the program's own code and data (link-time optimised as one unit)"
    m = re.match(r"^(.*?)\((.*)\)$", path)
    if m and m.group(2).endswith(".res"):
        return "resources: icon and manifest (%s)" % m.group(2)
    if m:
        return "%s(%s)" % (os.path.basename(m.group(1)), m.group(2))
    return os.path.basename(path)


def contributors(sections):
    per_file = defaultdict(lambda: defaultdict(int))
    for output, name, size, path in sections:
        per_file[path][name if output == ".idata" else output] += size
    totals = defaultdict(int)
    for path, parts in per_file.items():
        only_imports = all(IMPORT_SECTION.match(n) or (n == ".text" and s <= 8) for n, s in parts.items())
        archive = re.match(r"^(.*?)\(", path)
        if only_imports and archive:
            key = "%s imports" % os.path.basename(archive.group(1))
        else:
            key = short(path)
        totals[key] += sum(parts.values())
    return totals


def origin(key):
    """Which part of the toolchain or the program a contributor belongs to."""
    if key.startswith("the program's") or key.startswith("libondravel") or key.endswith(".obj"):
        return "the program's own code and data"
    if key.startswith("resources:"):
        return "resources (icon, manifest)"
    if key.endswith(" imports"):
        return "import tables and stubs of system DLLs"
    if key.startswith("libstdc++.a"):
        return "C++ runtime (libstdc++)"
    if key.startswith(("libgcc.a", "libgcc_eh.a")):
        return "GCC runtime (libgcc: unwinder, helpers)"
    if key.startswith(("libuuid.a", "libwbemuuid.a")):
        return "GUID tables (libuuid, libwbemuuid)"
    if key.startswith("libpthread.a"):
        return "POSIX threads (winpthread)"
    return "MinGW-w64 C runtime start-up and helpers"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("map")
    parser.add_argument("exe")
    parser.add_argument("--top", type=int, default=10)
    args = parser.parse_args()
    with open(args.map, encoding="utf-8", errors="replace") as f:
        totals = contributors(read_sections(f))
    size = os.path.getsize(args.exe)
    accounted = sum(totals.values())
    print("%s: %d bytes (%.1f KiB)" % (os.path.basename(args.exe), size, size / 1024))
    print("  largest contributors (from the linker map, bytes):")
    for key, value in sorted(totals.items(), key=lambda kv: -kv[1])[: args.top]:
        print("  %9d  %5.1f%%  %s" % (value, 100.0 * value / size, key))
    print("  %9d  %5.1f%%  headers, section alignment and linker-made tables"
          % (size - accounted, 100.0 * (size - accounted) / size))
    groups = defaultdict(int)
    for key, value in totals.items():
        groups[origin(key)] += value
    print("  by origin:")
    for name, value in sorted(groups.items(), key=lambda kv: -kv[1]):
        print("  %9d  %5.1f%%  %s" % (value, 100.0 * value / size, name))
    return 0


if __name__ == "__main__":
    sys.exit(main())
