#!/usr/bin/env python3
"""Prints what the fault-injection test and the simulated soak say of
themselves (the calls failed in turn per scenario; the soak's heap and object
series) from ctest's JUnit report, which keeps the output of passing tests
too, so a log shows them without running the tests again.

    scripts/robustness-summary.py NATIVE_JUNIT.xml    (test-all.sh writes BUILD/native-junit.xml)

Exits 1 when the report is missing or unreadable, or holds no such line.
"""
import sys
import xml.etree.ElementTree as ET

MARKERS = ("[fault injection]", "[soak]")


def lines(path):
    found = []
    for case in ET.parse(path).getroot().iter("testcase"):
        for out in case.iter("system-out"):
            for line in (out.text or "").splitlines():
                if line.startswith(MARKERS):
                    found.append(line)
    return found


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    try:
        found = lines(argv[1])
    except (OSError, ET.ParseError) as error:
        print(f"robustness-summary: {error}", file=sys.stderr)
        return 1
    for line in found:
        print(line)
    return 0 if found else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
