#!/usr/bin/env python3
"""Runs the ui benchmarks and prints a markdown table: DrawNoFillRoundRect,
RoundRect alone and Cairo drawing the same outline, median time per call,
and what the wrapper costs over each.

    python3 bench/ui_report.py --binary build/linux/bin/ui_bench
    python3 bench/ui_report.py --json saved.json        # the table of a saved run

Only the standard library.
"""

import argparse
import json
import shutil
import subprocess
import sys
from collections import OrderedDict

IMPLS = ["BM_DrawNoFillRoundRect", "BM_RoundRect", "BM_Cairo"]
# The shapes in ui_bench.cpp's order (the run interleaves them at random).
SHAPES = ["empty", "small-pen1-r20", "small-pen8-r20", "large-pen1-r20", "large-pen8-r20", "large-pen1-r200",
          "large-pen8-r200"]


def run(binary, repetitions, min_time, cpu, out_json):
    cmd = [binary, "--benchmark_format=json", "--benchmark_out_format=json", "--benchmark_out=" + out_json,
           "--benchmark_repetitions=%d" % repetitions, "--benchmark_report_aggregates_only=true",
           "--benchmark_enable_random_interleaving=true", "--benchmark_min_time=%g" % min_time]
    if cpu is not None:
        if not shutil.which("taskset"):
            sys.exit("ui_report: taskset not found (util-linux)")
        cmd = ["taskset", "-c", str(cpu)] + cmd
    print("ui_report: running " + " ".join(cmd), file=sys.stderr)
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL)
    with open(out_json) as f:
        return json.load(f)


def medians(data):
    """{(impl, shape): median ns per call}."""
    result = {}
    scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
    for b in data.get("benchmarks", []):
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue
        name = b.get("run_name", b["name"])
        impl, _, shape = name.partition("/")
        result[(impl, shape)] = b["real_time"] * scale.get(b.get("time_unit", "ns"), 1.0)
    return result


def fmt_time(ns):
    if ns is None:
        return "-"
    if ns >= 1e6:
        return "%.2f ms" % (ns / 1e6)
    if ns >= 1e3:
        return "%.2f us" % (ns / 1e3)
    return "%.0f ns" % ns


def table(m, context):
    shapes = OrderedDict((shape, True) for shape in SHAPES if any(k[1] == shape for k in m))
    for (impl, shape) in sorted(m):
        shapes[shape] = True
    out = ["## DrawNoFillRoundRect (median time per call)", "", context, "",
           "| shape | DrawNoFillRoundRect | RoundRect alone | Cairo, same outline | wrapper over RoundRect "
           "| DrawNoFillRoundRect / Cairo |",
           "|---|---|---|---|---|---|"]
    for shape in shapes:
        ours, alone, cairo = (m.get((impl, shape)) for impl in IMPLS)
        # A difference of two medians: on the large shapes it is within the
        # run's noise, and may come out below zero.
        over = "-"
        if ours is not None and alone is not None:
            over = fmt_time(ours - alone) if ours >= alone else "0 (noise)"
        ratio = "%.2fx" % (ours / cairo) if ours and cairo else "-"
        out.append("| %s | %s | %s | %s | %s | %s |" % (shape, fmt_time(ours), fmt_time(alone), fmt_time(cairo),
                                                       over, ratio))
    return "\n".join(out) + "\n"


def describe(data, repetitions):
    c = data.get("context", {})
    parts = []
    if c.get("num_cpus"):
        parts.append("%s CPUs at %s MHz" % (c["num_cpus"], c.get("mhz_per_cpu", "?")))
    if c.get("library_build_type"):
        parts.append("benchmark library %s" % c["library_build_type"])
    if repetitions:
        parts.append("median of %d interleaved repetitions" % repetitions)
    return "; ".join(parts) + "."


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--binary", help="the ui_bench program")
    ap.add_argument("--json", help="read a saved JSON run instead of running")
    ap.add_argument("--repetitions", type=int, default=9)
    ap.add_argument("--min-time", type=float, default=0.1, help="seconds per repetition")
    ap.add_argument("--cpu", type=int, help="pin the run to this CPU (taskset)")
    ap.add_argument("--save", default="ui-bench-results.json", help="where the run's JSON goes")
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
