"""What the bench report scripts share: running a benchmark program for its
JSON, the medians of its repetitions, the line that says where and how a run
was made, and the command line that either runs the program or reads a saved
run.  Each script keeps its own table.

Only the standard library.
"""

import argparse
import json
import os
import shutil
import subprocess
import sys


def run(name, binary, repetitions, min_time, cpu, out_json, bench_filter="", env=None):
    """Runs binary for JSON into out_json, pinned to cpu when given; the parsed run."""
    cmd = [binary,
           "--benchmark_format=json",
           "--benchmark_out_format=json",
           "--benchmark_out=" + out_json,
           "--benchmark_repetitions=%d" % repetitions,
           "--benchmark_report_aggregates_only=true",
           # Repetitions of all benchmarks in random order, so that a slow
           # spell of a shared machine spreads over every implementation
           # instead of falling on one.
           "--benchmark_enable_random_interleaving=true",
           "--benchmark_min_time=%g" % min_time]
    if bench_filter:
        cmd.append("--benchmark_filter=" + bench_filter)
    if cpu is not None:
        if not shutil.which("taskset"):
            sys.exit("%s: taskset not found (util-linux)" % name)
        cmd = ["taskset", "-c", str(cpu)] + cmd
    if env is not None:
        env = dict(os.environ, **env)
    print("%s: running %s" % (name, " ".join(cmd)), file=sys.stderr)
    subprocess.run(cmd, check=True, env=env, stdout=subprocess.DEVNULL)
    with open(out_json) as f:
        return json.load(f)


def median_runs(data):
    """(name, benchmark) for each median of repetitions, or each run where there is only one."""
    for b in data.get("benchmarks", []):
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue
        yield b.get("run_name", b["name"]), b


def name_parts(name):
    """A benchmark's name in its parts, without what Google Benchmark appends
    for a row's own settings ("min_time:0.200", "iterations:3")."""
    return tuple(p for p in name.split("/")
                 if not p.startswith(("min_time:", "iterations:", "repeats:")))


def throughputs(data):
    """{(function, impl, input, size): median MB/s}, for names of four parts."""
    result = {}
    for name, b in median_runs(data):
        parts = name_parts(name)
        if len(parts) != 4 or "bytes_per_second" not in b:
            continue
        result[parts] = b["bytes_per_second"] / 1e6
    return result


def fmt(v):
    if v is None:
        return "-"
    if v >= 100:
        return "{:,.0f}".format(v)
    return "{:.1f}".format(v)


def describe(data, repetitions, host=True, keys=(), medians="median of %d repetitions"):
    """The machine, the benchmark library's build, the context keys named, and the repetitions."""
    c = data.get("context", {})
    parts = []
    if host and c.get("host_name"):
        parts.append("host %s" % c["host_name"])
    if c.get("num_cpus"):
        parts.append("%s CPUs at %s MHz" % (c["num_cpus"], c.get("mhz_per_cpu", "?")))
    if c.get("library_build_type"):
        parts.append("benchmark library %s" % c["library_build_type"])
    for key in keys:
        if key in c:
            parts.append("%s: %s" % (key, c[key]))
    if repetitions:
        parts.append(medians % repetitions)
    return "; ".join(parts) + "."


def main(doc, name, program, report, repetitions, min_time, save, with_filter=False, env=None):
    """The command line of a report script: runs program (or reads --json) and prints
    report(data, repetitions or None), writing it to --output as well."""
    ap = argparse.ArgumentParser(description=doc.splitlines()[0])
    ap.add_argument("--binary", help="the %s program" % program)
    ap.add_argument("--json", help="read a saved JSON run instead of running")
    ap.add_argument("--repetitions", type=int, default=repetitions)
    ap.add_argument("--min-time", type=float, default=min_time, help="seconds per repetition")
    if with_filter:
        ap.add_argument("--filter", default="", help="benchmark name regex")
    ap.add_argument("--cpu", type=int, help="pin the run to this CPU (taskset)")
    ap.add_argument("--save", default=save, help="where the run's JSON goes")
    ap.add_argument("--output", help="write the table here as well")
    args = ap.parse_args()

    if args.json:
        with open(args.json) as f:
            data = json.load(f)
        reps = None
    else:
        if not args.binary:
            ap.error("give --binary or --json")
        data = run(name, args.binary, args.repetitions, args.min_time, args.cpu, args.save,
                   getattr(args, "filter", ""), env)
        reps = args.repetitions
    text = report(data, reps)
    sys.stdout.write(text)
    if args.output:
        with open(args.output, "w") as f:
            f.write(text)
