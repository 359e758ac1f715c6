#!/usr/bin/env python3
"""Prints the ratios ours/baseline of a Google Benchmark JSON report (medians, real time).

Every name form the library writes is understood: the options it appends to a case's name
("/real_time", "/process_time", "/manual_time", "/iterations:N", "/repeats:N", "/threads:N",
"/min_time:S", "/min_warmup_time:S"), arguments after the pair's side ("Case/ours/8" pairs with
"Case/baseline/8"), and aggregates named by suffix ("_median") when a report has no
aggregate_name. Without repetitions the single run stands for the median. Cases without a pair
print their counters (e.g. jobs/s).
"""
import json
import re
import sys

OPTION = re.compile(
    r"/(?:real_time|process_time|manual_time|(?:iterations|repeats|threads):\d+|"
    r"min_(?:warmup_)?time:[0-9.]+s?)$")
AGGREGATE = re.compile(r"_(mean|median|stddev|cv)$")
SIDE = re.compile(r"^(?P<case>.*?)/(?P<side>ours|baseline)(?P<rest>(?:/.*)?)$")
STANDARD = {"name", "run_name", "run_type", "repetitions", "repetition_index", "threads",
            "iterations", "real_time", "cpu_time", "time_unit", "aggregate_name",
            "aggregate_unit", "family_index", "per_family_instance_index", "error_occurred",
            "error_message", "label"}
TO_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


def base_name(name):
    while True:
        stripped = OPTION.sub("", name)
        if stripped == name:
            return name
        name = stripped


def medians(runs):
    """Name without options -> the median run (or the only run when nothing was repeated)."""
    chosen, single = {}, {}
    for r in runs:
        if r.get("error_occurred"):
            continue
        aggregate = r.get("aggregate_name")
        name = r.get("run_name") or r["name"]
        if aggregate is None and r.get("run_type") != "iteration":
            m = AGGREGATE.search(r["name"])
            if m:
                aggregate, name = m.group(1), r["name"][: m.start()]
        if aggregate == "median":
            chosen[base_name(name)] = r
        elif aggregate is None:
            single.setdefault(base_name(name), r)
    for name, r in single.items():
        chosen.setdefault(name, r)
    return chosen


def natural(name):
    """Sort key: numbers in a name compare as numbers (lines:10 before lines:100)."""
    return [int(part) if part.isdigit() else part for part in re.split(r"(\d+)", name)]


def seconds_text(r):
    value = r["real_time"] * TO_NS.get(r.get("time_unit", "ns"), 1.0)
    for unit, scale in (("s", 1e9), ("ms", 1e6), ("us", 1e3)):
        if value >= scale:
            return f"{value / scale:.3g} {unit}"
    return f"{value:.3g} ns"


def main(path):
    runs = json.load(open(path))["benchmarks"]
    by_name = medians(runs)
    pairs, alone = {}, []
    for name, r in by_name.items():
        m = SIDE.match(name)
        if m:
            pairs.setdefault(m.group("case") + m.group("rest"), {})[m.group("side")] = r
        else:
            alone.append(name)
    for case in sorted(pairs, key=natural):
        ours, base = pairs[case].get("ours"), pairs[case].get("baseline")
        if ours is None or base is None or base["real_time"] == 0:
            print(f"   {case}: incomplete pair")
            continue
        ratio = (ours["real_time"] * TO_NS[ours.get("time_unit", "ns")]) / (
            base["real_time"] * TO_NS[base.get("time_unit", "ns")])
        print(f"   {case}: ours {seconds_text(ours)}, baseline {seconds_text(base)}, "
              f"ratio {ratio:.2f}")
    for name in sorted(alone, key=natural):
        r = by_name[name]
        counters = [f"{k} {v:.4g}" for k, v in sorted(r.items())
                    if k not in STANDARD and isinstance(v, (int, float))]
        print(f"   {name}: {seconds_text(r)}" + (", " + ", ".join(counters) if counters else ""))
    if not by_name:
        print("   no results")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
