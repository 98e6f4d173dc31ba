#!/usr/bin/env python3
"""Sums up the JSON of bench/scale.sh: the median of every benchmark at each
number of receipts (over every repetition of every round) with its spread
(largest median / smallest), and the ratio of each measured function to its
bare statements.

Usage: bench/scale_table.py FOLDER   (the folder of <bench>-<receipts>-r<round>.json)"""
import json
import pathlib
import re
import statistics
import sys

SIZES = [10000, 100000, 1000000]
BENCHES = ["bench_numbering", "bench_save", "bench_mainwindow", "bench_lookup", "bench_goodslist", "bench_students"]
# Figures bound by the size of the file rather than the number of receipts,
# and the unindexed ways that the numbering benchmark shows for comparison.
EXEMPT = {"BM_DailyCopy": "file size", "BM_PatternScan_RestartPerDay": "unindexed, for comparison",
          "BM_MaxScan_RunOn": "unindexed, for comparison"}
PAIRS = [
    ("bench_numbering", "BM_NextBillCode_RestartPerDay", "BM_BareSql_RestartPerDay", 2.0),
    ("bench_numbering", "BM_NextBillCode_RunOn", "BM_BareSql_RunOn", 2.0),
    ("bench_numbering", "BM_NextTableKey", "BM_BareSql_TableKey", None),
    ("bench_save", "BM_SaveReceipt", "BM_BareSql", 1.3),
]
UNIT = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}


def medians(folder):
    samples = {}
    for bench in BENCHES:
        for size in SIZES:
            for path in sorted(pathlib.Path(folder).glob(f"{bench}-{size}-r*.json")):
                for b in json.loads(path.read_text())["benchmarks"]:
                    if b.get("run_type") == "iteration":
                        key = (bench, b["run_name"], size)
                        samples.setdefault(key, []).append(b["real_time"] * UNIT[b["time_unit"]])
    return {k: statistics.median(v) for k, v in samples.items()}


def fmt(us):
    if us is None:
        return "–"
    if us >= 1000:
        return f"{us / 1000:.2f} ms"
    return f"{us:.2f} µs"


def main():
    folder = sys.argv[1]
    m = medians(folder)
    names = sorted({(b, n) for (b, n, _) in m}, key=lambda k: (BENCHES.index(k[0]), k[1]))
    print("| Benchmark | 10,000 | 100,000 | 1,000,000 | spread |")
    print("|---|---:|---:|---:|---:|")
    worst = 0.0
    for bench, name in names:
        vals = [m.get((bench, name, s)) for s in SIZES]
        got = [v for v in vals if v]
        spread = max(got) / min(got) if len(got) > 1 else None
        base = re.sub(r"/.*", "", name)
        note = ""
        if base in EXEMPT:
            note = f" ({EXEMPT[base]})"
        elif spread:
            worst = max(worst, spread)
        cell = f"{spread:.2f}×{note}" if spread else "–"
        print(f"| {bench.removeprefix('bench_')} {name} | " + " | ".join(fmt(v) for v in vals) + f" | {cell} |")
    print()
    print(f"Largest spread outside the daily copy: {worst:.2f}×")
    print()
    print("| Ratio to the bare statements | goal | 10,000 | 100,000 | 1,000,000 |")
    print("|---|---:|---:|---:|---:|")
    for bench, name, bare, goal in PAIRS:
        cells = []
        for s in SIZES:
            a, b = m.get((bench, name, s)), m.get((bench, bare, s))
            cells.append(f"{a / b:.2f}×" if a and b else "–")
        print(f"| {name} / {bare} | {'≤ %.1f×' % goal if goal else ''} | " + " | ".join(cells) + " |")


if __name__ == "__main__":
    main()
