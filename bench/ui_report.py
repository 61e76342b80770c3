#!/usr/bin/env python3
"""Runs the ui benchmarks and prints a markdown table: DrawNoFillRoundRect,
RoundRect alone and Cairo drawing the same outline, median time per call,
and what the wrapper costs over each.

    python3 bench/ui_report.py --binary build/linux/bin/ui_bench
    python3 bench/ui_report.py --json saved.json        # the table of a saved run

Only the standard library, and report_common.py beside it.
"""

from collections import OrderedDict

import report_common
from report_common import describe, median_runs

IMPLS = ["BM_DrawNoFillRoundRect", "BM_RoundRect", "BM_Cairo"]
# The shapes in ui_bench.cpp's order (the run interleaves them at random).
SHAPES = ["empty", "small-pen1-r20", "small-pen8-r20", "large-pen1-r20", "large-pen8-r20", "large-pen1-r200",
          "large-pen8-r200"]


def medians(data):
    """{(impl, shape): median ns per call}."""
    result = {}
    scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
    for name, b in median_runs(data):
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


def main():
    report_common.main(
        __doc__, "ui_report", "ui_bench",
        lambda data, reps: table(medians(data), describe(
            data, reps, host=False, medians="median of %d interleaved repetitions")),
        repetitions=9, min_time=0.1, save="ui-bench-results.json")


if __name__ == "__main__":
    main()
