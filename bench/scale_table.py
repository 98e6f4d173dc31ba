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
BENCHES = ["bench_numbering", "bench_save", "bench_mainwindow", "bench_lookup", "bench_feeitemlist", "bench_students",
           "bench_export", "bench_lists"]
# Figures bound by the size of the file rather than the number of receipts,
# and the unindexed ways that the numbering benchmark shows for comparison.
EXEMPT = {"BM_DailyCopy": "file size", "BM_PatternScan_RestartPerDay": "unindexed, for comparison",
          "BM_MaxScan_RunOn": "unindexed, for comparison"}
PAIRS = [
    ("bench_numbering", "BM_NextNumber_RestartPerDay", "BM_BareSql_RestartPerDay", 2.0),
    ("bench_numbering", "BM_NextNumber_RunOn", "BM_BareSql_RunOn", 2.0),
    ("bench_numbering", "BM_NextTableKey", "BM_BareSql_TableKey", None),
    ("bench_save", "BM_SaveReceipt", "BM_Floor", 1.3),
]
# Both sides timed in turn within one benchmark (each iteration one of each):
# the ratio of the two counters.
SIDE_BY_SIDE = [
    ("bench_save", "BM_SaveAgainstFloor/min_time:2.000/manual_time", a, b, title, goal)
    for a, b, title, goal in [
        ("save_cpu_us", "floor_cpu_us", "BM_SaveAgainstFloor: the save / the floor, processor time", 1.3),
        ("save_us", "floor_us", "BM_SaveAgainstFloor: the save / the floor, wall-clock", None),
        ("click_cpu_us", "floor_cpu_us", "BM_SaveAgainstFloor: the click on 保存新增 / the floor, processor time", 1.5),
        ("click_us", "floor_us", "BM_SaveAgainstFloor: the click on 保存新增 / the floor, wall-clock", None),
    ]
]
# Numbers drawn on a day that already has N codes, against the draw at 1,000 codes.
CODES_BASE = "BM_CodesADay/1000/manual_time"
CODES = [(f"BM_CodesADay/{n}/manual_time", CODES_BASE, 2.0) for n in (10000, 30000, 100000)] + \
    [(f"BM_CodesADayAgain/{n}", "BM_CodesADayAgain/1000", 2.0) for n in (10000, 30000, 100000)] + \
    [(f"BM_FirstDrawPastWidth/{n}", CODES_BASE, None) for n in (10000, 30000, 100000)]
UNIT = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}
# The list windows (bench_lists): each window's fill against its bare
# statement, and the totals against the fastest plan of their statement.
LIST_PAIRS = [
    ("单据查询 全部业务", "BM_QueryWindow", ["BM_QueryBare"], 2.0),
    ("单据明细 every line", "BM_LinesWindow", ["BM_LinesBare"], 2.0),
    ("学员目录", "BM_StudentsWindow", ["BM_StudentsBare"], 2.0),
] + [
    (f"单据汇总 {name}", f"BM_TotalsWindow/{g}", [f"BM_TotalsBare/{g}/{p}" for p in range(3)], 1.5)
    for g, name in enumerate(["项目汇总", "学员汇总", "班级汇总", "主管汇总", "会计汇总", "收款人汇总"])
]
MEMORY = ["BM_MemoryQuery", "BM_MemoryLines", "BM_MemoryTotals", "BM_MemoryStudents"]
# 导出Excel (bench_export): the program's export of a list against the same
# cells written straight with libxlsxwriter, and its resident peak above the
# open list.
EXPORTS = [("单据查询 全部业务", "BM_ExportQuery"), ("单据明细 every line", "BM_ExportLines")]
EXPORT_GOAL = 1.3
EXPORT_PEAK_GOAL_MB = 100


def export_tables(folder, m):
    """The tables of 导出Excel, when bench_export ran."""
    if not any(b == "bench_export" for (b, _, _) in m):
        return
    print()
    cpu = medians(folder, clock="cpu_time")
    print("| 导出Excel: export / straight libxlsxwriter (processor time) | goal | 10,000 | 100,000 | 1,000,000 |")
    print("|---|---:|---:|---:|---:|")
    for title, name in EXPORTS:
        cells = []
        for s in SIZES:
            a, b = m.get(("bench_export", name, s)), m.get(("bench_export", name + "Straight", s))
            ca, cb = cpu.get(("bench_export", name, s)), cpu.get(("bench_export", name + "Straight", s))
            cells.append(f"{fmt(a)} / {fmt(b)} = {a / b:.2f}× ({ca / cb:.2f}×)" if a and b and ca and cb else "–")
        print(f"| {title} | ≤ {EXPORT_GOAL:.1f}× | " + " | ".join(cells) + " |")
    c = medians(folder, ["peak_over_list_MB", "list_MB", "rows"], max)
    print()
    print("| 导出Excel: resident peak above the open list (list rows, list MB) | goal | 10,000 | 100,000 | 1,000,000 |")
    print("|---|---:|---:|---:|---:|")
    for title, name in EXPORTS:
        for run, label in [(name, "export"), (name + "Straight", "straight")]:
            cells = []
            for s in SIZES:
                v = c.get(("bench_export", run, s))
                cells.append(f"{v['peak_over_list_MB']:.1f} MB ({v['rows']:,.0f} rows, {v['list_MB']:.0f} MB)" if v else "–")
            goal = f"≤ {EXPORT_PEAK_GOAL_MB} MB" if label == "export" else ""
            print(f"| {title}, {label} | {goal} | " + " | ".join(cells) + " |")


def rounds(folder):
    """The round numbers of the JSON files in the folder."""
    return sorted({int(m.group(1)) for p in pathlib.Path(folder).glob("*-r*.json")
                   if (m := re.search(r"-r(\d+)\.json$", p.name))})


def ratio_cell(folder, bench, a_name, b_name, size, a_counter=None, b_counter=None):
    """The ratio of each round (the medians of that round's repetitions, or of
    the counters given), as the median of the rounds with their range:
    "1.02× (0.95–1.10×)"."""
    def ratio(path):
        def med(name, counter):
            v = [b[counter] if counter else b["real_time"] * UNIT[b["time_unit"]]
                 for b in json.loads(path.read_text())["benchmarks"]
                 if b.get("run_type") == "iteration" and re.sub(r"/iterations:\d+$", "", b["run_name"]) == name]
            return statistics.median(v) if v else None
        a, b = med(a_name, a_counter), med(b_name, b_counter)
        return a / b if a and b else None
    per_round = [r for r in (ratio(p) for p in sorted(pathlib.Path(folder).glob(f"{bench}-{size}-r*.json"))) if r]
    if not per_round:
        return "–"
    if len(per_round) < 2:
        return f"{per_round[0]:.2f}×"
    return f"{statistics.median(per_round):.2f}× ({min(per_round):.2f}–{max(per_round):.2f}×)"


def medians(folder, counters=None, combine=statistics.median, clock="real_time"):
    """Median wall-clock time (or processor time, clock="cpu_time") per
    (bench, run name, size); with counters, the
    median of each counter instead, as {(bench, run, size): {counter: value}}
    (or what combine makes of the values: max for a peak)."""
    samples = {}
    for bench in BENCHES:
        for size in SIZES:
            for path in sorted(pathlib.Path(folder).glob(f"{bench}-{size}-r*.json")):
                for b in json.loads(path.read_text())["benchmarks"]:
                    if b.get("run_type") == "iteration":
                        key = (bench, re.sub(r"/iterations:\d+$", "", b["run_name"]), size)
                        if counters is None:
                            samples.setdefault(key, []).append(b[clock] * UNIT[b["time_unit"]])
                        else:
                            for c in counters:
                                if c in b:
                                    samples.setdefault(key, {}).setdefault(c, []).append(b[c])
    if counters is None:
        return {k: statistics.median(v) for k, v in samples.items()}
    return {k: {c: combine(v) for c, v in cs.items()} for k, cs in samples.items()}


def list_tables(folder, m):
    """The tables of the list windows, when bench_lists ran."""
    if not any(b == "bench_lists" for (b, _, _) in m):
        return
    print()
    print("| List window: fill / bare statement | goal | 10,000 | 100,000 | 1,000,000 |")
    print("|---|---:|---:|---:|---:|")
    for title, window, bares, goal in LIST_PAIRS:
        cells = []
        for s in SIZES:
            a = m.get(("bench_lists", window, s))
            got = [m.get(("bench_lists", b, s)) for b in bares]
            got = [g for g in got if g]
            cells.append(f"{fmt(a)} / {fmt(min(got))} = {a / min(got):.2f}×" if a and got else "–")
        print(f"| {title} | ≤ {goal:.1f}× | " + " | ".join(cells) + " |")
    print()
    print("| Receipt list (every receipt), shown and laid out | goal | 10,000 | 100,000 | 1,000,000 | 100k → 1M |")
    print("|---|---:|---:|---:|---:|---:|")
    for name, title, goal in [("BM_QuerySort/0", "header sort 单据编号 (text)", "≤ 1 s, ≤ 12×"),
                              ("BM_QuerySort/3", "header sort 学员姓名 (text)", "≤ 1 s, ≤ 12×"),
                              ("BM_QuerySort/1", "header sort 开单日期 (text)", "≤ 1 s, ≤ 12×"),
                              ("BM_QuerySort/13", "header sort 总金额 (numbers)", "≤ 1 s, ≤ 12×"),
                              ("BM_QueryCheckAll/0", "全选 with repaint", "≤ 50 ms"),
                              ("BM_QueryCheckAll/1", "全清 with repaint", "≤ 50 ms")]:
        vals = [m.get(("bench_lists", name, s)) for s in SIZES]
        growth = f"{vals[2] / vals[1]:.1f}×" if vals[1] and vals[2] else "–"
        print(f"| {title} | {goal} | " + " | ".join(fmt(v) for v in vals) + f" | {growth} |")
    keys = ["rows", "text_B_row", "held_B_row", "goal_B_row", "held_MB", "list_peak_over_held", "statement_MB",
            "after_close_MB"]
    c = medians(folder, keys)
    print()
    print("| Memory of a filled window | receipts | rows | cell text B/row | held B/row | goal B/row "
          "| held MB | peak / held | statement MB | resident after close MB |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    for name in MEMORY:
        for s in SIZES:
            v = c.get(("bench_lists", name, s))
            if not v:
                continue
            print(f"| {name.removeprefix('BM_Memory')} | {s:,} | {v['rows']:,.0f} | {v['text_B_row']:.0f} | "
                  f"{v['held_B_row']:.0f} | {v['goal_B_row']:.0f} | {v['held_MB']:.1f} | "
                  f"{v['list_peak_over_held']:.2f} | {v['statement_MB']:.1f} | {v['after_close_MB']:.1f} |")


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
        elif bench in ("bench_lists", "bench_export") and not base.startswith("BM_Students"):
            note = " (every row listed)"
        elif spread:
            worst = max(worst, spread)
        cell = f"{spread:.2f}×{note}" if spread else "–"
        print(f"| {bench.removeprefix('bench_')} {name} | " + " | ".join(fmt(v) for v in vals) + f" | {cell} |")
    print()
    print(f"Largest spread outside the daily copy: {worst:.2f}×")
    print()
    print(f"Ratios: each round's own (the medians of its repetitions), the median of the {len(rounds(folder))} rounds "
          "with their range in brackets.")
    print()
    print("| Ratio to the bare statements (the save: to its floor) | goal | 10,000 | 100,000 | 1,000,000 |")
    print("|---|---:|---:|---:|---:|")
    for bench, name, bare, goal in PAIRS:
        if not any(m.get((bench, name, s)) for s in SIZES):
            continue
        cells = [ratio_cell(folder, bench, name, bare, s) for s in SIZES]
        print(f"| {name} / {bare} | {'≤ %.1f×' % goal if goal else ''} | " + " | ".join(cells) + " |")
    for bench, name, a, b, title, goal in SIDE_BY_SIDE:
        if any(m.get((bench, name, s)) for s in SIZES):
            cells = [ratio_cell(folder, bench, name, name, s, a, b) for s in SIZES]
            print(f"| {title} (side by side) | {'≤ %.1f×' % goal if goal else ''} | " + " | ".join(cells) + " |")
    pair = SIDE_BY_SIDE[0][1]
    if any(m.get(("bench_save", pair, s)) for s in SIZES):
        sides = ("save", "click", "floor")
        c = medians(folder, [f"{side}_{k}" for side in sides for k in ("us", "cpu_us")]
                    + [f"{side}_{k}" for side in sides for k in ("commit_us", "pages")])
        print()
        print("| BM_SaveAgainstFloor (medians) | receipts | wall-clock | processor | commit (log written and synced) | "
              "pages a commit |")
        print("|---|---:|---:|---:|---:|---:|")
        for s in SIZES:
            v = c.get(("bench_save", pair, s))
            if not v:
                continue
            for side in sides:
                commit = fmt(v[f"{side}_commit_us"]) if f"{side}_commit_us" in v else ""
                pages = f"{v[f'{side}_pages']:.1f}" if f"{side}_pages" in v else ""
                print(f"| {side} | {s:,} | {fmt(v[f'{side}_us'])} | {fmt(v[f'{side}_cpu_us'])} | {commit} | {pages} |")
    if any(m.get(("bench_numbering", CODES_BASE, s)) for s in SIZES):
        print()
        print("| Codes already drawn that day: draw / the draw at 1,000 | goal | 10,000 | 100,000 | 1,000,000 |")
        print("|---|---:|---:|---:|---:|")
        for name, base, goal in CODES:
            cells = [ratio_cell(folder, "bench_numbering", name, base, s) for s in SIZES]
            title = f"{name.removesuffix('/manual_time')} / {base.removesuffix('/manual_time')}"
            print(f"| {title} | {'≤ %.1f×' % goal if goal else ''} | " + " | ".join(cells) + " |")
    export_tables(folder, m)
    list_tables(folder, m)


if __name__ == "__main__":
    main()
