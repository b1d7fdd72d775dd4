#!/usr/bin/env python3
"""Prints the medians of a benchmark run as Markdown tables, one per family.

Each cell is the median time and, for the peers, pvimage's time divided by
the peer's (below 1: pvimage is faster). Memory cases show the peak bytes the
decode needed beyond its output buffer.

Usage: bench/summary.py build/bench/results.json
"""
import json
import re
import sys
from collections import OrderedDict


def split(run_name):
    name = re.sub(r"/(min_time|iterations|repeats):[^/]*", "", run_name)
    group, who = name.rsplit("/", 1)
    family, rest = group.split("/", 1)
    return family, rest, who


def fmt_time(ms):
    return f"{ms:.3f}" if ms < 1 else f"{ms:.2f}" if ms < 100 else f"{ms:.0f}"


def main(path):
    with open(path) as f:
        data = json.load(f)
    times = OrderedDict()  # family -> rest -> who -> ms
    memory = OrderedDict()  # rest -> who -> extra MiB
    for b in data["benchmarks"]:
        if b.get("error_occurred"):
            continue
        family, rest, who = split(b["run_name"])
        if family == "Memory":
            memory.setdefault(rest, OrderedDict())[who] = (b.get("extra_MiB"), b.get("output_MiB"))
            continue
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue
        scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b.get("time_unit", "ns")]
        times.setdefault(family, OrderedDict()).setdefault(rest, OrderedDict())[who] = b["real_time"] * scale

    ctx = data.get("context", {})
    print(f"Run {ctx.get('date', '')} on {ctx.get('num_cpus', '?')} CPUs at {ctx.get('mhz_per_cpu', '?')} MHz; "
          "median wall times in ms; (x) = pvimage time / peer time, one per pvimage column.\n")
    for family, rows in times.items():
        whos = []
        for row in rows.values():
            for who in row:
                if who not in whos:
                    whos.append(who)
        print(f"### {family}\n")
        print("| input | " + " | ".join(whos) + " |")
        print("|---|" + "---|" * len(whos))
        for rest, row in rows.items():
            ours = [row[w] for w in whos if w.startswith("pvimage") and w in row]
            cells = []
            for who in whos:
                t = row.get(who)
                if t is None:
                    cells.append("—")
                elif who.startswith("pvimage") or not ours:
                    cells.append(fmt_time(t))
                else:
                    # One ratio per pvimage column (the GIF pass also has one on
                    # an animation already loaded).
                    ratios = " / ".join(f"{mine / t:.2f}" for mine in ours)
                    cells.append(f"{fmt_time(t)} ({ratios})")
            print(f"| {rest} | " + " | ".join(cells) + " |")
        print()
    if memory:
        print("### Memory (one decode; MiB beyond the output buffer)\n")
        print("| input | output MiB | " + " | ".join(sorted({w for r in memory.values() for w in r})) + " |")
        whos = sorted({w for r in memory.values() for w in r})
        print("|---|---|" + "---|" * len(whos))
        for rest, row in memory.items():
            output = next(v[1] for v in row.values())
            cells = [f"{row[w][0]:.3f}" if w in row and row[w][0] is not None else "—" for w in whos]
            print(f"| {rest} | {output:.0f} | " + " | ".join(cells) + " |")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "build/bench/results.json")
