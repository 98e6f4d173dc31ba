#!/usr/bin/env bash
# Makes the kept scale databases once (10,000, 100,000 and 1,000,000 receipts;
# the largest takes a few minutes and about 0.8 GB) in a folder outside the
# tree. Usage: bench/makedb.sh [FOLDER] [BUILD_DIR]
# Defaults: FOLDER=$FEE_BENCH_DATA or /work/benchdata, BUILD_DIR=build-bench.
set -euo pipefail
cd "$(dirname "$0")/.."
folder="${1:-${FEE_BENCH_DATA:-/work/benchdata}}"
build="${2:-build-bench}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DFEE_BUILD_BENCH=ON -DFEE_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target makebenchdb
for n in 10000 100000 1000000; do
  "$build/bench/makebenchdb" "$folder" "$n"
done
