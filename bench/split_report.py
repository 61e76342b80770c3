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

Only the standard library, and report.py beside it.
"""

import argparse
import json
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from report import describe, fmt, medians  # noqa: E402

KINDS = [("short", "3-byte pieces"), ("long", "200-byte pieces")]
SIZES = ["64", "4K", "1M"]


def run(binary, repetitions, min_time, cpu, out_json):
    cmd = [binary,
           "--benchmark_format=json",
           "--benchmark_out_format=json",
           "--benchmark_out=" + out_json,
           "--benchmark_repetitions=%d" % repetitions,
           "--benchmark_report_aggregates_only=true",
           # As report.py: a slow spell of a shared machine spreads over
           # every implementation instead of falling on one.
           "--benchmark_enable_random_interleaving=true",
           "--benchmark_min_time=%g" % min_time]
    if cpu is not None:
        if not shutil.which("taskset"):
            sys.exit("split_report: taskset not found (util-linux)")
        cmd = ["taskset", "-c", str(cpu)] + cmd
    print("split_report: running " + " ".join(cmd), file=sys.stderr)
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL)
    with open(out_json) as f:
        return json.load(f)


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
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--binary", help="the split_bench program")
    ap.add_argument("--json", help="read a saved JSON run instead of running")
    ap.add_argument("--repetitions", type=int, default=9)
    ap.add_argument("--min-time", type=float, default=0.2, help="seconds per repetition")
    ap.add_argument("--cpu", type=int, help="pin the run to this CPU (taskset)")
    ap.add_argument("--save", default="split-results.json", help="where the run's JSON goes")
    ap.add_argument("--output", help="write the table here as well")
    args = ap.parse_args()

    if args.json:
        with open(args.json) as f:
            data = json.load(f)
        reps = None
    else:
        if not args.binary:
            ap.error("give --binary or --json")
        data = run(args.binary, args.repetitions, args.min_time, args.cpu, args.save)
        reps = args.repetitions
    text = table(medians(data), describe(data, reps))
    sys.stdout.write(text)
    if args.output:
        with open(args.output, "w") as f:
            f.write(text)


if __name__ == "__main__":
    main()
