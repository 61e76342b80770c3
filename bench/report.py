#!/usr/bin/env python3
"""Runs the text benchmarks and prints a markdown table of them against their peers.

Each function and input gets one row: our median MB/s, each peer's, the
ratio to the faster peer, memcpy of the same bytes where that is a bound,
and whether the function's target holds.  Targets count on inputs of 4 KiB
and more (4K, 1M and the moving 4 KiB window); 64-byte rows are shown for
information.

    python3 bench/report.py --binary build/linux/bin/text_bench
    python3 bench/report.py --json saved.json        # the table of a saved run

Only the standard library, and report_common.py beside it.
"""

from collections import OrderedDict

import report_common
from report_common import describe, fmt, throughputs

SIZES = ["64", "4K", "1M", "win4K"]
TARGET_SIZES = {"4K", "1M", "win4K"}

CONVERSIONS = ("Utf8ToStringT", "UTF8Convert", "ConvertUtf8ToANSI")
DECODERS = ("UrlDecode", "URLDecode", "URL_Decode")

# Function order in the table, with the peers that the target is measured
# against (the ratio column is always to the fastest of all peers shown).
FUNCTIONS = OrderedDict([
    ("URL_GBK_Decode", ("curl", "boost")),
    ("URLEncode", ("curl", "boost")),
    ("Utf8ToStringT", ("icu",)),
    ("UTF8Convert", ("icu",)),
    ("ConvertUtf8ToANSI", ("icu",)),
    ("UrlDecode", ("curl+icu", "boost+icu")),
    ("URLDecode", ("curl+icu", "boost+icu")),
    ("URL_Decode", ("curl+icu", "boost+icu")),
    ("URL_IS_UTF8", ("icu", "curl+icu", "boost+icu")),
])

PEER_ORDER = ["curl", "boost", "icu", "iconv", "curl+icu", "boost+icu"]

# What text_bench puts in the run's context that the description repeats.
DESCRIBED_KEYS = ("checks", "form input: bytes in escapes")


KIND_ORDER = ["ascii", "form", "dense", "formraw", "chinese", "latin1"]


def kind_order(kind):
    base = kind.split("@")[0]
    return (KIND_ORDER.index(base) if base in KIND_ORDER else len(KIND_ORDER), kind)


def target(function, kind):
    """(minimum ratio to the target peers, minimum share of memcpy, text) for a row."""
    ascii_text = kind.split("@")[0] == "ascii"
    if function == "URL_GBK_Decode":
        if ascii_text:
            return 2.0, 0.25, ">= 2x peers, >= 1/4 memcpy"
        return 2.0, None, ">= 2x peers"
    if function == "URLEncode":
        return 1.5, None, ">= 1.5x peers"
    if function in CONVERSIONS or function in DECODERS:
        if ascii_text:
            return 5.0, None, ">= 5x ICU"
        return 1.5, None, ">= 1.5x ICU"
    if function == "URL_IS_UTF8":
        return 1.0, None, ">= 1x ICU"
    return None, None, ""


def table(m, context):
    lines = []
    out = lines.append
    kinds = OrderedDict()
    for (function, impl, kind, size) in m:
        kinds.setdefault(function, OrderedDict())[kind] = True
    missed = []
    met = 0
    for function, target_peers in FUNCTIONS.items():
        if function not in kinds:
            continue
        peers = [p for p in PEER_ORDER
                 if any(k[0] == function and k[1] == p for k in m)]
        out("")
        out("### " + function)
        out("")
        head = ["input", "size", "ours MB/s"] + [p + " MB/s" for p in peers] + ["ours / faster peer"]
        # Where the target names fewer peers than are shown (ICU, not
        # iconv), the ratio it is judged by gets a column of its own.
        judged_peers = [p for p in target_peers if p in peers]
        own_column = judged_peers != peers
        if own_column:
            head.append("ours / " + "|".join(judged_peers).replace("|", " or "))
        bound = function == "URL_GBK_Decode"
        if bound:
            head += ["memcpy MB/s", "ours / memcpy"]
        head += ["target", "met"]
        out("| " + " | ".join(head) + " |")
        out("|" + "|".join("---" for _ in head) + "|")
        for kind in sorted(kinds[function], key=kind_order):
            for size in SIZES:
                ours = m.get((function, "ours", kind, size))
                if ours is None:
                    continue
                row = [kind, size, fmt(ours)]
                values = {}
                for p in peers:
                    v = m.get((function, p, kind, size))
                    values[p] = v
                    row.append(fmt(v))
                present = [v for v in values.values() if v]
                fastest = max(present) if present else None
                row.append("{:.2f}x".format(ours / fastest) if fastest else "-")
                judged = [values[p] for p in target_peers if values.get(p)]
                if own_column:
                    row.append("{:.2f}x".format(ours / max(judged)) if judged else "-")
                raw_kind = kind.split("@")[0]
                cp = m.get(("memcpy", "memcpy", raw_kind, size))
                if bound:
                    row.append(fmt(cp))
                    row.append("{:.2f}".format(ours / cp) if cp else "-")
                need_ratio, need_memcpy, text = target(function, kind)
                ok = None
                if size in TARGET_SIZES and need_ratio is not None and judged:
                    ok = ours >= need_ratio * max(judged)
                    if need_memcpy is not None and cp:
                        ok = ok and ours >= need_memcpy * cp
                    if ok:
                        met += 1
                    else:
                        missed.append("%s %s %s" % (function, kind, size))
                row.append(text if size in TARGET_SIZES else "")
                row.append("" if ok is None else ("yes" if ok else "**no**"))
                out("| " + " | ".join(row) + " |")
    header = []
    header.append("## Text functions against their peers (median MB/s of input)")
    header.append("")
    header.append(context)
    header.append("")
    header.append("Targets on inputs of 4 KiB and more: %d met, %d missed%s." %
                  (met, len(missed), (": " + "; ".join(missed)) if missed else ""))
    return "\n".join(header + lines) + "\n"


def main():
    report_common.main(
        __doc__, "report", "text_bench",
        lambda data, reps: table(throughputs(data), describe(data, reps, keys=DESCRIBED_KEYS)),
        repetitions=5, min_time=0.1, save="bench-results.json", with_filter=True,
        # The system ANSI code page must be 936; the program sets it too.
        env={"LC_ALL": "zh_CN.GBK"})


if __name__ == "__main__":
    main()
