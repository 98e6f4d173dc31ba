#!/bin/sh
# run_fuzzer.sh FUZZER SEED_DIR WORK_DIR SECONDS [MAX_LEN]
# Runs a libFuzzer target for a bounded time on a copy of its seed corpus;
# new inputs go to WORK_DIR, the seed folder in the source tree stays as it is.
set -eu
fuzzer=$1
seeds=$2
work=$3
seconds=$4
max_len=${5:-4096}
if [ ! -x "$fuzzer" ]; then
  echo "fuzz target $fuzzer was not built" >&2
  exit 1
fi
rm -rf "$work"
mkdir -p "$work/corpus" "$work/artifacts"
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0:abort_on_error=0"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-}:print_stacktrace=1:halt_on_error=1"
exec "$fuzzer" -max_total_time="$seconds" -runs=2000000 -max_len="$max_len" -rss_limit_mb=2048 \
  -timeout=10 -print_final_stats=1 -artifact_prefix="$work/artifacts/" "$work/corpus" "$seeds"
