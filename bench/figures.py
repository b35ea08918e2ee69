#!/usr/bin/env python3
"""Markdown tables of a benchmark run, for docs/PERFORMANCE.md.

    ./run bench --benchmark_format=json --benchmark_out=bench.json [--benchmark_repetitions=3]
    python3 bench/figures.py bench.json

Frame benchmarks: milliseconds and the ratio to the cold copy timed after each one (x_cold).
Transitions: set-up, first, mean and worst frame, their ratios to the cold copy timed after each
play, and how many meet the targets (worst <= 5x, mean <= 2.5x). With repetitions, the medians.
"""
import json
import re
import sys

WORST_TARGET, MEAN_TARGET = 5.0, 2.5


def main(path):
    with open(path) as f:
        run = json.load(f)
    rows = [b for b in run["benchmarks"] if b.get("aggregate_name") == "median"]
    if not rows:
        rows = [b for b in run["benchmarks"] if b.get("run_type", "iteration") == "iteration"]

    def name(b):
        n = b.get("run_name", b["name"])
        return re.sub(r"/(iterations:\d+|real_time)", "", n)

    def ms(b):
        scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
        return b["real_time"] * scale

    ctx = run.get("context", {})
    print(f"Run {ctx.get('date', '?')} on {ctx.get('host_name', '?')}, {ctx.get('num_cpus', '?')} processors.\n")
    frames = [b for b in rows if "x_cold" in b and not name(b).startswith("Transition/")]
    if frames:
        print("| Benchmark | ms | x cold |\n|---|---:|---:|")
        for b in frames:
            print(f"| `{name(b)}` | {ms(b):.3f} | {b['x_cold']:.2f} |")
    plays = [b for b in rows if name(b).startswith("Transition/")]
    if plays:
        met = [b for b in plays if b["worst_x_cold"] <= WORST_TARGET and b["mean_x_cold"] <= MEAN_TARGET]
        worst = [b for b in plays if b["worst_x_cold"] <= WORST_TARGET]
        mean = [b for b in plays if b["mean_x_cold"] <= MEAN_TARGET]
        print(f"\nOf {len(plays)} transitions: {len(worst)} with the worst frame <= {WORST_TARGET:g}x cold, "
              f"{len(mean)} with the mean <= {MEAN_TARGET:g}x, {len(met)} both.\n")
        print("| Transition | set-up ms | first ms | mean ms | worst ms | mean x cold | worst x cold |")
        print("|---|---:|---:|---:|---:|---:|---:|")
        for b in plays:
            print(f"| `{name(b)}` | {b['setup_ms']:.2f} | {b['first_ms']:.2f} | {b['mean_ms']:.2f} | "
                  f"{b['worst_ms']:.2f} | {b['mean_x_cold']:.2f} | {b['worst_x_cold']:.2f} |")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: bench/figures.py BENCH.json")
    main(sys.argv[1])
