#!/usr/bin/env python3
"""Names every test that CTest ran more than once (--repeat until-pass) from its log.

usage: ctest_retries.py LASTTEST_LOG...
Prints one line per retried test, "retried: NAME (first failure: ...)", with the first
line of the failed try's output that says why (see reason()), and how long that
try ran ("; failed again" when the last try failed too); prints nothing when no test was
run twice. Exits 0 either way.
"""

import re
import sys

SECTION = re.compile(r'^\d+/\d+ Testing: (?P<name>\S+)\n.*?^Output:\n-+\n(?P<output>.*?)^<end of output>\n'
                     r'^Test time = +(?P<time>[0-9.]+) sec\n-+\n^Test (?P<result>\w+)', re.M | re.S)


def tries(text):
    """(name, output, seconds, passed) for every try in the log, in the order they ended."""
    for m in SECTION.finditer(text):
        yield m["name"], m["output"], float(m["time"]), m["result"] == "Passed"


def reason(output, seconds):
    """The line that says why: a session test's "FAIL: ..." (the programs' logs it prints
    after may hold the word too), else a GoogleTest failure's place and first detail, else
    any line with FAIL, else the last line."""
    lines = [line.strip() for line in output.splitlines() if line.strip()]
    said = next((line for line in lines if line.startswith("FAIL: ")), None)
    if said is None:
        at = next((i for i, line in enumerate(lines) if line.endswith(": Failure")), None)
        if at is not None:
            said = " ".join(lines[at:at + 3])
    if said is None:
        said = next((line for line in lines if "FAIL" in line), lines[-1] if lines else "no output")
    return f"{said[:200]}, after {seconds:.0f} s"


def main(paths):
    seen = {}
    for path in paths:
        try:
            with open(path, errors="replace") as f:
                text = f.read()
        except OSError:
            continue
        for name, output, seconds, passed in tries(text):
            seen.setdefault(name, []).append((passed, output, seconds))
    for name, runs in seen.items():
        if len(runs) < 2:
            continue
        failed = next(((o, s) for p, o, s in runs if not p), None)
        first = reason(*failed) if failed else "none recorded"
        last = "" if runs[-1][0] else "; failed again"
        print(f"retried: {name} (first failure: {first}{last})")


if __name__ == "__main__":
    main(sys.argv[1:])
