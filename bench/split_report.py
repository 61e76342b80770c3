#!/usr/bin/env python3
"""Runs the Split benchmarks and prints a markdown table of them against Abseil.

One row for each input and size: the median MB/s of Split into a
CStringArray that the caller keeps from call to call, of absl::StrSplit into
a std::vector<std::string>, of a std::string_view find loop into a
std::vector<std::string_view> (no bytes copied: the bound), the ratio of
ours to Abseil's, and whether the target (at least Abseil's speed, on every
row) holds.  The last two columns are Split into a new array on every call,
which allocates each piece: shown for what a first call costs.

    python3 bench/split_report.py --binary build/linux/bin/split_bench --cpu 3
    python3 bench/split_report.py --json saved.json        # the table of a saved run

Only the standard library, and report.py and report_common.py beside it.
"""

import report_common
from report import DESCRIBED_KEYS
from report_common import describe, fmt, throughputs

KINDS = [("short", "3-byte pieces"), ("long", "200-byte pieces")]
SIZES = ["64", "4K", "1M"]


def table(m, context):
    head = ["input", "size", "Split MB/s", "absl::StrSplit MB/s", "string_view loop MB/s",
            "Split / absl", "target: >= 1x absl", "Split, new array each call MB/s",
            "new array / absl"]
    lines = ["| " + " | ".join(head) + " |", "|" + "|".join("---" for _ in head) + "|"]
    missed = []
    met = 0
    for kind, what in KINDS:
        for size in SIZES:
            ours = m.get(("Split", "ours", kind, size))
            absl = m.get(("Split", "absl", kind, size))
            view = m.get(("Split", "string_view", kind, size))
            fresh = m.get(("Split", "fresh", kind, size))
            if ours is None:
                continue
            ratio = "{:.2f}x".format(ours / absl) if absl else "-"
            ok = None if not absl else ours >= absl
            if ok:
                met += 1
            elif ok is not None:
                missed.append("%s %s" % (kind, size))
            lines.append("| " + " | ".join([
                "%s (%s)" % (kind, what), size, fmt(ours), fmt(absl), fmt(view), ratio,
                "" if ok is None else ("yes" if ok else "**no**"), fmt(fresh),
                "{:.2f}x".format(fresh / absl) if fresh and absl else "-"]) + " |")
    header = ["## Split against absl::StrSplit (median MB/s of input)", "", context, "",
              "Target (at least Abseil's speed on every row): %d met, %d missed%s." %
              (met, len(missed), (": " + "; ".join(missed)) if missed else ""), ""]
    return "\n".join(header + lines) + "\n"


def main():
    report_common.main(
        __doc__, "split_report", "split_bench",
        lambda data, reps: table(throughputs(data), describe(data, reps, keys=DESCRIBED_KEYS)),
        repetitions=9, min_time=0.2, save="split-results.json")


if __name__ == "__main__":
    main()
