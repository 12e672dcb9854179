#!/usr/bin/env python3
"""Prints "PASSED FAILED SKIPPED" for the test cases in test reports: ctest's
JUnit output (--output-junit) and GoogleTest's XML output (--gtest_output=xml:).

    scripts/test-counts.py REPORT.xml [REPORT.xml ...]

A test case with a <failure> or <error> failed; one with <skipped>, or that
did not run (ctest's "notrun" and "disabled", GoogleTest's disabled tests),
was skipped; every other one passed. Exits 1, printing nothing, when a report
is missing or is no readable XML: the run that should have written it did not
get that far.
"""
import sys
import xml.etree.ElementTree as ET


def counts(path):
    passed = failed = skipped = 0
    for case in ET.parse(path).getroot().iter("testcase"):
        children = {child.tag for child in case}
        if children & {"failure", "error"} or case.get("status") == "fail":
            failed += 1
        elif ("skipped" in children or case.get("status") in ("notrun", "disabled")
              or case.get("result") in ("skipped", "suppressed")):
            skipped += 1
        else:
            passed += 1
    return passed, failed, skipped


def main(paths):
    total = [0, 0, 0]
    try:
        for path in paths:
            for i, n in enumerate(counts(path)):
                total[i] += n
    except (OSError, ET.ParseError) as error:
        print(f"test-counts: {error}", file=sys.stderr)
        return 1
    print(*total)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
