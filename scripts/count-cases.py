#!/usr/bin/env python3
"""Counts test cases from CTest's JUnit files, the same way on every preset.

A CTest entry is not a test case: on linux every GoogleTest case is an
entry of its own, on windows a whole test program is one (under Wine).  So
the cases are read from what each entry printed: GoogleTest's RUN and
OK / SKIPPED / FAILED lines, with the reason a case gave for its skip; an
entry that is not a GoogleTest program (the command's cases, the package
tests) counts as one case.

  count-cases.py [--totals FILE] PRESET=JUNIT.xml ...
  count-cases.py --failed PRESET=JUNIT.xml ...

prints a line per preset, the failed cases, and the skipped ones grouped
by reason; with --totals, writes "PASSED FAILED SKIPPED" to FILE.  With
--failed, prints only the failed entries and cases, one a line (nothing
when none failed).
"""

import argparse
import collections
import re
import sys
import xml.etree.ElementTree as ET

RUN = re.compile(r"^\[ RUN      \] (\S+)")
END = re.compile(r"^\[ +(OK|SKIPPED|FAILED) +\] (\S+?)(?:, where .*)? \(\d+ ms\)$")
SKIP_LINE = re.compile(r"^.*:\d+: Skipped$")
# What a non-GoogleTest entry prints when it skips ("package test skipped:
# reason", "skipped: reason").
OTHER_SKIP = re.compile(r"skipped(?: on \w+)?:\s*(.*)", re.IGNORECASE)

# Entries that set the stage rather than test anything.
FIXTURES = re.compile(r"^wine\.session\.")

# CTest's own reasons for not running an entry that mean it skipped.
CTEST_SKIPS = ("SKIP_REGULAR_EXPRESSION_MATCHED", "SKIP_RETURN_CODE")


class Count:
    def __init__(self):
        self.passed = 0
        self.failed = []   # case names
        self.skipped = []  # (case name, reason)


def gtest_cases(output):
    """(name, outcome, reason) for every case a GoogleTest program ran; a
    case that started and never ended (a crash) counts as failed."""
    cases = []
    current = None
    lines = []
    for line in output.splitlines():
        line = line.rstrip("\r")
        m = RUN.match(line)
        if m:
            if current:
                cases.append((current, "FAILED", ""))
            current, lines = m.group(1), []
            continue
        m = END.match(line)
        if m and current and m.group(2) == current:
            reason = ""
            if m.group(1) == "SKIPPED":
                after = [i for i, l in enumerate(lines) if SKIP_LINE.match(l)]
                body = lines[after[-1] + 1:] if after else []
                reason = " ".join(l.strip() for l in body if l.strip())
            cases.append((current, m.group(1), reason or "(no reason given)"))
            current = None
            continue
        if current:
            lines.append(line)
    if current:
        cases.append((current, "FAILED", ""))
    return cases


def count_preset(path):
    count = Count()
    root = ET.parse(path).getroot()
    for case in root.iter("testcase"):
        name = case.get("name", "?")
        status = case.get("status", "")
        output = "".join(e.text or "" for e in case.iter("system-out"))
        skipped = case.find("skipped")
        failed_entry = status == "fail" or (
            status == "notrun" and (skipped is None or
                                    not (skipped.get("message") or "").startswith(CTEST_SKIPS)))
        if FIXTURES.match(name):
            if failed_entry:
                count.failed.append(name)
            continue
        cases = gtest_cases(output)
        if cases:
            for case_name, outcome, reason in cases:
                label = name if case_name in name else f"{name}: {case_name}"
                if outcome == "OK":
                    count.passed += 1
                elif outcome == "SKIPPED":
                    count.skipped.append((label, reason))
                else:
                    count.failed.append(label)
            # A program can fail after its cases passed: a leak found at
            # exit, a crash in teardown, a bad exit status.
            if failed_entry and not any(o == "FAILED" for _, o, _ in cases):
                count.failed.append(f"{name} (the program failed after its cases)")
        elif failed_entry:
            message = skipped.get("message") if skipped is not None else ""
            count.failed.append(f"{name} ({message})" if message else name)
        elif status == "notrun":
            m = OTHER_SKIP.search(output)
            count.skipped.append((name, m.group(1).strip() if m else "(no reason given)"))
        else:
            count.passed += 1
    return count


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--totals")
    parser.add_argument("--failed", action="store_true")
    parser.add_argument("presets", nargs="+", metavar="PRESET=JUNIT")
    args = parser.parse_args()

    counts = {}
    for item in args.presets:
        preset, _, path = item.partition("=")
        try:
            counts[preset] = count_preset(path)
        except (OSError, ET.ParseError) as e:
            print(f"{preset}: no test results ({e})")
            continue

    if args.failed:
        for c in counts.values():
            for name in c.failed:
                print(f"FAILED {name}")
        return 0

    reasons = collections.OrderedDict()
    for preset, c in counts.items():
        print(f"{preset}: {c.passed} passed, {len(c.failed)} failed, {len(c.skipped)} skipped")
        for name in c.failed[:40]:
            print(f"  FAILED {name}")
        if len(c.failed) > 40:
            print(f"  ... and {len(c.failed) - 40} more")
        for _, reason in c.skipped:
            # Reasons that differ only in the numbers of a file name (one
            # table dump a code page) are one reason.
            key = re.sub(r"\S*/\S*", lambda m: re.sub(r"\d+", "#", m.group()), reason)
            entry = reasons.setdefault(key, [reason, set(), collections.Counter()])
            entry[1].add(reason)
            entry[2][preset] += 1
    if reasons:
        print("skipped, by reason:")
        for first, variants, per_preset in sorted(reasons.values(), key=lambda e: -sum(e[2].values())):
            where = ", ".join(f"{p} {n}" for p, n in per_preset.items())
            more = f" (and {len(variants) - 1} more like it)" if len(variants) > 1 else ""
            print(f"  {sum(per_preset.values()):4d}  {first}{more} [{where}]")

    if args.totals:
        with open(args.totals, "w") as f:
            f.write("%d %d %d\n" % (sum(c.passed for c in counts.values()),
                                    sum(len(c.failed) for c in counts.values()),
                                    sum(len(c.skipped) for c in counts.values())))
    return 0


if __name__ == "__main__":
    sys.exit(main())
