#!/usr/bin/env bash
# The scale table of bench/README.md: the benchmarks of numbering, saving, the
# main window, the lookups, the fee-item list, the student list and the export
# of the two receipt lists at 10,000, 100,000 and 1,000,000 receipts. The
# machine's load drifts while they run, so the sizes take turns: each round
# runs every benchmark program once at each size (with a few interleaved
# repetitions inside), and the table takes the median over all rounds. JSON
# goes to OUT; the Markdown table to stdout.
# Usage: bench/scale.sh [OUT] [ROUNDS] [REPETITIONS] [BENCHMARK PROGRAMS]
#   OUT defaults to $FEE_BENCH_DATA/scale, ROUNDS to 3, REPETITIONS to 2, the
#   programs to those of the first table; "bench_lists" gives the list windows'
#   tables (minutes per round at 1,000,000 receipts).
set -euo pipefail
cd "$(dirname "$0")/.."
export FEE_BENCH_DATA="${FEE_BENCH_DATA:-/work/benchdata}"
out="${1:-$FEE_BENCH_DATA/scale}"
rounds="${2:-3}"
reps="${3:-2}"
build=build-bench
benches="${4:-bench_numbering bench_save bench_mainwindow bench_lookup bench_feeitemlist bench_students bench_export}"
bash bench/makedb.sh "$FEE_BENCH_DATA" "$build"
cmake --build "$build" --target $benches
mkdir -p "$out"
for b in $benches; do rm -f "$out/$b"-*.json; done
export QT_QPA_PLATFORM=offscreen
for round in $(seq 1 "$rounds"); do
  for b in $benches; do
    for n in 10000 100000 1000000; do
      echo "== round $round: $b at $n receipts" >&2
      "$build/bench/$b" --receipts="$n" --benchmark_repetitions="$reps" --benchmark_enable_random_interleaving=true \
        --benchmark_min_time=0.2 --benchmark_out="$out/$b-$n-r$round.json" --benchmark_out_format=json >/dev/null 2>"$out/$b-$n-r$round.log"
    done
  done
done
python3 bench/scale_table.py "$out"
