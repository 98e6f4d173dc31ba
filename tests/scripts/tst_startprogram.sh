#!/usr/bin/env bash
# Ctrl+C in the terminal that started scripts/startprogram.sh without a
# display: the stop reaches the program while its virtual display still runs,
# the program ends, and the display is closed after it. Started without
# XDG_RUNTIME_DIR, the program is given a runtime folder of its own account
# (so that Qt does not say "XDG_RUNTIME_DIR not set").
#   tst_startprogram.sh STARTPROGRAM_SH STOPPROBE
set -euo pipefail
start=$1
probe=$2
command -v xvfb-run >/dev/null 2>&1 || { echo "xvfb-run is not installed"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
log=$work/log
unset DISPLAY WAYLAND_DISPLAY XDG_RUNTIME_DIR

# Job control: the script runs as a job of its own (its own process group,
# SIGINT not ignored), as a command started from an interactive terminal does.
set -m
bash "$start" "$probe" "$log" &
job=$!
set +m
for _ in $(seq 1 600); do
  grep -q started "$log" 2>/dev/null && break
  sleep 0.1
done
grep -q "started, display alive" "$log" || { echo "the program did not start under a display:"; cat "$log" 2>/dev/null; exit 1; }
grep -q "runtime folder private" "$log" || { echo "the program was given no private runtime folder:"; cat "$log"; exit 1; }

# Ctrl+C: SIGINT to the terminal's whole foreground group.
kill -INT -- "-$job"
status=0
wait "$job" || status=$?
cat "$log"
[ "$status" -eq 0 ] || { echo "the script ended with $status"; exit 1; }
grep -q "signal 2, display alive" "$log" || { echo "the stop did not reach the program while its display ran"; exit 1; }
# The display was closed after the program: no Xvfb of this run is left.
sleep 0.5
if pgrep -f "xvfb-run .*$probe $log" >/dev/null; then echo "xvfb-run is still running"; exit 1; fi
echo ok
