#!/usr/bin/env python3
"""Runs the text benchmarks and prints a markdown table of them against their peers.

One row per function, input and size: our median MB/s, the fastest peer
and its MB/s, the ratio and its target; our peak heap during one call
against the input's and the result's size; our minor page faults per call.
Then, for each function and input, what a byte costs at 64 MiB against
1 MiB.  Every target is counted, and the summary says how many are met.

    python3 bench/report.py --binary build/linux/bin/text_bench --cpu 3
    python3 bench/report.py --binary ... --runs 2     # met only when met in both runs
    python3 bench/report.py --json a.json b.json      # the table of saved runs
    python3 bench/report.py --json a.json --windows win.json

--windows adds a run of the windows build's text_bench (same row names for
"ours", and the peer "win32", the platform's own conversions): its MB/s
beside ours, and the check that no windows row is more than 1.5x slower
than the linux one.

Only the standard library, and report_common.py beside it.
"""

import argparse
import json
import sys
import time
from collections import OrderedDict

import report_common
from report_common import describe, fmt, median_runs, name_parts

SIZES = ["64", "4K", "1M", "64M", "win4K", "win1M"]

CONVERSIONS = ("Utf8ToStringT", "UTF8Convert", "ConvertUtf8ToANSI")
DECODERS = ("URL_GBK_Decode", "UrlDecode", "URLDecode", "URL_Decode", "URL_UTF8_Decode")

# Function order in the table.
FUNCTIONS = ["URL_GBK_Decode", "URLEncode", "URL_IS_UTF8", "URL_Decode", "URL_UTF8_Decode",
             "UrlDecode", "URLDecode", "Utf8ToStringT", "UTF8Convert", "ConvertUtf8ToANSI"]

# The peers the speed targets are measured against: every one the linux run
# has ("win32" is the windows run's, and "memcpy" a bound, not a peer).
NOT_PEERS = ("ours", "memcpy", "win32")

KIND_ORDER = ["ascii", "form", "form25", "dense", "formraw", "chinese", "latin1",
              "latin1-1252", "chinese-936"]

# How text_bench makes each input (bench/inputs.h); the escape densities
# are the run's own, from its context.
INPUTS = OrderedDict([
    ("ascii", "plain ASCII query text (field=value&..., no '%', no '+')"),
    ("form", "form query text: letters and digits as they are, '+' for blanks, every other "
             "byte escaped; punctuation after about a fifth of the words, now and then a "
             "Latin-1 letter or an ideograph"),
    ("form25", "the same generator with punctuation after about half the words and non-ASCII "
               "letters about four times as often"),
    ("dense", "UTF-8 Chinese text, every byte escaped (%E4%B8%AD...)"),
    ("formraw", "the unescaped text of form queries: words, blanks, punctuation"),
    ("chinese", "mostly-Chinese UTF-8 text (CJK ideographs, ASCII digits, blanks and letters)"),
    ("latin1", "UTF-8 text of Western European words (letters of the Latin-1 range)"),
    ("latin1-1252", "the latin1 text in code page 1252, converted with iconv as it is made"),
    ("chinese-936", "the chinese text in code page 936 (GBK), converted with iconv"),
])
ESCAPE_KEYS = {"form": "form input: bytes in escapes", "form25": "form25 input: bytes in escapes"}
DESCRIBED_KEYS = ("checks", "heap counter", "curl escape refuses")
SIZE_TEXT = ("64 B, 4 KiB, 1 MiB and 64 MiB (one text each), win4K: 256 texts of 4 KiB "
             "laid end to end, a different one each call, and win1M (linux): 64 texts of 1 MiB "
             "the same way, so that each call reads its input from memory, as at 64 MiB")

SCALING_LIMIT = 1.3
MEMORY_LIMIT = 1.0
# What the allocator adds to a call's blocks, which no code of ours can
# avoid: the counter takes malloc_usable_size, so a mapped block counts to
# the end of its last page, and every block has its header and the text its
# NUL.  Two blocks (a scratch and the result) at most, a page each.
MEMORY_SLACK = 2 * 4096
WINDOWS_LIMIT = 1.5


def kind_order(kind):
    base = kind.split("@")[0]
    return (KIND_ORDER.index(base) if base in KIND_ORDER else len(KIND_ORDER), kind)


def speed_target(function, kind, size):
    """The least ratio to the fastest peer that the row needs."""
    base = kind.split("@")[0]
    if size == "64":
        return 1.0
    if function == "URL_GBK_Decode" and base in ("form", "form25") and size in ("4K", "1M"):
        return 3.0
    return 1.5


def memory_counts(function):
    return function in CONVERSIONS or function in DECODERS


class Run(object):
    """One run's medians: {(function, impl, input, size): benchmark entry}."""

    def __init__(self, data):
        self.data = data
        self.rows = {}
        self.errors = {}
        for name, b in median_runs(data):
            parts = name_parts(name)
            if len(parts) != 4:
                continue
            if b.get("error_occurred"):
                self.errors[parts] = b.get("error_message", "error")
            elif "bytes_per_second" in b:
                self.rows[parts] = b
        # A row that failed has no aggregates, only its runs, which
        # median_runs passes on too.
        for b in data.get("benchmarks", []):
            if b.get("error_occurred"):
                parts = name_parts(b.get("run_name", b["name"]))
                if len(parts) == 4:
                    self.errors[parts] = b.get("error_message", "error")

    def mbs(self, key):
        b = self.rows.get(key)
        return b["bytes_per_second"] / 1e6 if b else None

    def counter(self, key, name):
        b = self.rows.get(key)
        return b.get(name) if b else None

    def peers(self, function, kind, size):
        """{peer: MB/s} for a row."""
        out = {}
        for (f, impl, k, s) in self.rows:
            if f == function and k == kind and s == size and impl not in NOT_PEERS:
                out[impl] = self.mbs((f, impl, k, s))
        return out

    def fastest(self, function, kind, size):
        peers = self.peers(function, kind, size)
        if not peers:
            return None, None
        impl = max(peers, key=lambda p: peers[p])
        return impl, peers[impl]


def ratio_text(values, digits=2):
    return " / ".join("-" if v is None else ("{:.%df}x" % digits).format(v) for v in values)


class Tally(object):
    def __init__(self):
        self.met = 0
        self.missed = []

    def count(self, ok, what):
        if ok:
            self.met += 1
        else:
            self.missed.append(what)
        return "met" if ok else "**MISSED**"


def describe_inputs(context):
    lines = ["Inputs (bench/inputs.cpp, fixed seeds; sizes " + SIZE_TEXT + "):", ""]
    for kind, text in INPUTS.items():
        share = context.get(ESCAPE_KEYS.get(kind, ""), None)
        if share:
            text += "; **%s of the bytes in escapes**" % share
        lines.append("- `%s`: %s" % (kind, text))
    lines.append("")
    lines.append("A conversion's input is written kind@code page it converts to (65001: UTF-8); "
                 "the decoders give the system's or the thread's code page, 936.  Peers at "
                 "their best: ICU with converters opened once, through UTF-16 (`icu`) or "
                 "ucnv_convertEx (`icu-ex`), glibc iconv in one step, libcurl, Boost.URL's "
                 "buffer overloads; all write into buffers they reuse, but curl's calls, which "
                 "allocate their result.  Every peer's output is checked equal to ours first.")
    return "\n".join(lines)


def table(runs, windows=None):
    first = runs[0]
    tally = Tally()
    out = []
    add = out.append
    functions = OrderedDict()
    for (f, impl, k, s) in first.rows:
        if impl == "ours":
            functions.setdefault(f, set()).add(k)
    both = len(runs) > 1
    for function in FUNCTIONS:
        if function not in functions:
            continue
        add("")
        add("### " + function)
        add("")
        head = ["input", "size", "ours MB/s", "fastest peer", "peer MB/s",
                "ours / peer" + (" (run 1 / run 2)" if both else ""), "target", "speed",
                "peak heap / (in + out)", "memory", "faults / call"]
        if windows:
            head += ["windows ours MB/s", "win32 MB/s", "windows / linux", "windows"]
        add("| " + " | ".join(head) + " |")
        add("|" + "|".join("---" for _ in head) + "|")
        for kind in sorted(functions[function], key=kind_order):
            for size in SIZES:
                key = (function, "ours", kind, size)
                ours = first.mbs(key)
                if ours is None:
                    continue
                where = "%s %s %s" % (function, kind, size)
                impl, peer = first.fastest(function, kind, size)
                row = [kind, size, fmt(ours), impl or "-", fmt(peer)]
                need = speed_target(function, kind, size)
                ratios = []
                for r in runs:
                    o = r.mbs(key)
                    _, p = r.fastest(function, kind, size)
                    ratios.append(o / p if o and p else None)
                row.append(ratio_text(ratios))
                row.append(">= %gx" % need)
                if all(x is not None for x in ratios):
                    row.append(tally.count(all(x >= need for x in ratios), where + " speed"))
                else:
                    row.append("no peer")
                peak = first.counter(key, "peak_heap")
                result = first.counter(key, "result_bytes")
                size_bytes = input_bytes(size)
                if peak is not None and result is not None:
                    share = peak / float(size_bytes + result)
                    row.append("{:.2f}".format(share))
                    if memory_counts(function):
                        ok = peak <= MEMORY_LIMIT * (size_bytes + result) + MEMORY_SLACK
                        row.append(tally.count(ok, where + " memory"))
                    else:
                        row.append("(not a target)")
                else:
                    row += ["-", "-"]
                row.append(faults_text(first.counter(key, "faults")))
                if windows:
                    w = windows.mbs(key)
                    w32 = windows.mbs((function, "win32", kind, size))
                    row += [fmt(w), fmt(w32)]
                    if w:
                        row.append("{:.2f}x".format(w / ours))
                        row.append(tally.count(w * WINDOWS_LIMIT >= ours, where + " windows"))
                    else:
                        row += ["-", "no row"]
                add("| " + " | ".join(row) + " |")

    add("")
    add("### Cost per byte at 64 MiB against 1 MiB (ours; met at <= %gx)" % SCALING_LIMIT)
    add("")
    add("The 1 MiB side is win1M: 1 MiB texts read from memory, as the 64 MiB one is, so that "
        "the ratio shows what a text of 64 MiB costs more than one of 1 MiB (its blocks, their "
        "page faults), not the caches. The single 1 MiB text, which stays in the cache, is "
        "beside it, with memcpy's ratio on that text as the bound.")
    add("")
    head = ["function", "input", "ours win1M MB/s", "ours 64M MB/s",
            "64M / win1M cost per byte" + (" (run 1 / run 2)" if both else ""),
            "faults / call at 64M", "met", "ours 1M (cached) MB/s", "64M / 1M (cached)",
            "memcpy's 64M / 1M (cached)"]
    add("| " + " | ".join(head) + " |")
    add("|" + "|".join("---" for _ in head) + "|")

    def cost_ratios(small, large):
        out = []
        for r in runs:
            a, b = r.mbs(small), r.mbs(large)
            out.append(a / b if a and b else None)
        return out

    for function in FUNCTIONS:
        for kind in sorted(functions.get(function, ()), key=kind_order):
            window = (function, "ours", kind, "win1M")
            cached = (function, "ours", kind, "1M")
            large = (function, "ours", kind, "64M")
            if first.mbs(window) is None or first.mbs(large) is None:
                continue
            ratios = cost_ratios(window, large)
            ok = all(x is not None and x <= SCALING_LIMIT for x in ratios)
            base = kind.split("@")[0]
            copy_ratios = cost_ratios(("memcpy", "memcpy", base, "1M"),
                                      ("memcpy", "memcpy", base, "64M"))
            add("| " + " | ".join([
                function, kind, fmt(first.mbs(window)), fmt(first.mbs(large)), ratio_text(ratios),
                faults_text(first.counter(large, "faults")),
                tally.count(ok, "%s %s 64M/1M" % (function, kind)), fmt(first.mbs(cached)),
                ratio_text(cost_ratios(cached, large)), ratio_text(copy_ratios)]) + " |")

    refused = sorted(set("/".join(k) for r in runs for k in r.errors))
    if refused:
        add("")
        add("Rows a peer refused (no speed for them): " + ", ".join(refused) + ".")
    return tally, "\n".join(out) + "\n"


def faults_text(faults):
    if faults is None:
        return "-"
    return "{:,.0f}".format(faults) if faults >= 100 else "{:.1f}".format(faults)


def input_bytes(size):
    return {"64": 64, "4K": 4096, "1M": 1 << 20, "64M": 64 << 20, "win4K": 4096,
            "win1M": 1 << 20}[size]


def report(datas, repetitions, windows_data, seconds):
    runs = [Run(d) for d in datas]
    windows = Run(windows_data) if windows_data else None
    tally, body = table(runs, windows)
    context = runs[0].data.get("context", {})
    total = tally.met + len(tally.missed)
    head = ["## Text functions against their peers (median MB/s of input)", ""]
    head.append(describe(runs[0].data, repetitions, keys=DESCRIBED_KEYS) +
                (" Two runs; a target counts as met only when met in both." if len(runs) > 1
                 else ""))
    if seconds:
        head.append("")
        head.append("The run took %s." % ", ".join("%.0f s" % s for s in seconds))
    head.append("")
    head.append(describe_inputs(context))
    head.append("")
    head.append("Targets: ours / fastest peer >= 1.0x at 64 B and >= 1.5x at 4 KiB, 1 MiB, "
                "64 MiB, win4K and win1M, >= 3x for URL_GBK_Decode on form and form25 at 4 KiB and "
                "1 MiB; peak heap of a conversion or decoder <= its input plus its result (and "
                "8 KiB for the allocator's rounding and headers); "
                "cost per byte at 64 MiB <= 1.3x that of win1M's 1 MiB texts" +
                ("; windows ours no more than 1.5x slower than linux ours" if windows else "") +
                ".")
    head.append("")
    head.append("**%d of %d targets met.**" % (tally.met, total))
    if tally.missed:
        # By function, in the table's order: the list is long while much is
        # missed, and each function has its own helper.
        by_function = OrderedDict()
        for what in tally.missed:
            function, rest = what.split(" ", 1)
            by_function.setdefault(function, []).append(rest)
        head.append("")
        head.append("Missed:")
        head.append("")
        for function, items in by_function.items():
            head.append("- %s (%d): %s" % (function, len(items), ", ".join(items)))
    return "\n".join(head) + "\n" + body


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--binary", help="the text_bench program")
    ap.add_argument("--json", nargs="+", help="read saved JSON runs instead of running")
    ap.add_argument("--windows", help="a windows run's JSON, for its columns and check")
    ap.add_argument("--runs", type=int, default=1,
                    help="run the whole benchmark this many times; a target is met when met in all")
    ap.add_argument("--repetitions", type=int, default=5)
    ap.add_argument("--min-time", type=float, default=0.05,
                    help="seconds per repetition (the 64 MiB rows have their own, in text_bench)")
    ap.add_argument("--filter", default="", help="benchmark name regex")
    ap.add_argument("--cpu", type=int, help="pin the run to this CPU (taskset)")
    ap.add_argument("--save", default="bench-results.json",
                    help="where the run's JSON goes (a second run's gets -2 before .json)")
    ap.add_argument("--output", help="write the table here as well")
    args = ap.parse_args()

    seconds = []
    if args.json:
        datas = []
        for path in args.json:
            with open(path) as f:
                datas.append(json.load(f))
        reps = None
    else:
        if not args.binary:
            ap.error("give --binary or --json")
        datas = []
        for i in range(args.runs):
            save = args.save if i == 0 else args.save.replace(".json", "") + "-%d.json" % (i + 1)
            start = time.time()
            # The system ANSI code page must be 936; the program sets it too.
            datas.append(report_common.run("report", args.binary, args.repetitions,
                                           args.min_time, args.cpu, save, args.filter,
                                           {"LC_ALL": "zh_CN.GBK"}))
            seconds.append(time.time() - start)
        reps = args.repetitions
    windows = None
    if args.windows:
        with open(args.windows) as f:
            windows = json.load(f)
    text = report(datas, reps, windows, seconds)
    sys.stdout.write(text)
    if args.output:
        with open(args.output, "w") as f:
            f.write(text)


if __name__ == "__main__":
    main()
