#!/usr/bin/env bash
# The scale table of bench/README.md: the benchmarks of numbering, saving, the
# main window, the lookups, the fee-item list and the student list at 10,000, 100,000 and
# 1,000,000 receipts, each run with interleaved repetitions, written as JSON
# to OUT and summed up as a Markdown table of medians and ratios.
# Usage: bench/scale.sh [OUT] [REPETITIONS]   (OUT defaults to /work/benchdata/scale)
set -euo pipefail
cd "$(dirname "$0")/.."
export FEE_BENCH_DATA="${FEE_BENCH_DATA:-/work/benchdata}"
out="${1:-$FEE_BENCH_DATA/scale}"
reps="${2:-5}"
build=build-bench
bash bench/makedb.sh "$FEE_BENCH_DATA" "$build"
cmake --build "$build" --target bench_numbering bench_save bench_mainwindow bench_lookup bench_goodslist bench_students
mkdir -p "$out"
export QT_QPA_PLATFORM=offscreen
for n in 10000 100000 1000000; do
  for b in bench_numbering bench_save bench_mainwindow bench_lookup bench_goodslist bench_students; do
    echo "== $b at $n receipts" >&2
    "$build/bench/$b" --receipts="$n" --benchmark_repetitions="$reps" --benchmark_enable_random_interleaving=true \
      --benchmark_min_time=0.2 --benchmark_out="$out/$b-$n.json" --benchmark_out_format=json >/dev/null
  done
done
python3 bench/scale_table.py "$out"
