# SPDX-License-Identifier: GPL-3.0-or-later
"""What the benchmark reports share: the medians of a Google Benchmark JSON
file, in milliseconds by name, and the best times a numpy peer printed."""
import json


def median_runs(path):
    benchmarks = json.load(open(path))["benchmarks"]
    # One repetition makes no aggregates: its single run is the median.
    runs = ([b for b in benchmarks if b.get("aggregate_name") == "median"]
            or [b for b in benchmarks if b["run_type"] == "iteration"])
    return {b["run_name"].replace("/real_time", ""): b for b in runs}


def medians(runs):
    return {name: b["real_time"] * {"ms": 1, "us": 1e-3, "ns": 1e-6}[b["time_unit"]]
            for name, b in runs.items() if "ratio" not in b}


def median_ms(path):
    return medians(median_runs(path))


def peer_times(path):
    """'NAME... MS' per line, as the peers print them: the name's words joined by a space."""
    times = {}
    for line in open(path):
        fields = line.split()
        if fields:
            times[" ".join(fields[:-1])] = float(fields[-1])
    return times
