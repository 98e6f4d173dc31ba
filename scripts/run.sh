#!/usr/bin/env bash
# Installs what is missing, builds the program, lays down its folder (the
# delivered database and the Print templates, only where missing) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DFEE_BUILD_TESTS=OFF >/dev/null
cmake --build build-release --target feereceipts-app program-folder
exe=build-release/program/feereceipts
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$exe" "$@"
fi
# Under the virtual display a stop must reach the program alone: Ctrl+C signals
# the terminal's whole foreground group, and a virtual display that went first
# would take the program's window system with it before its exit sequence ran.
# The display and the program run in a session of their own (no terminal
# reaches them); this script passes each stop request on to the program, and
# xvfb-run closes the display once the program has ended.
pidfile=$(mktemp)
trap 'rm -f "$pidfile"' EXIT
setsid xvfb-run -a -s "-screen 0 1440x900x24" \
  sh -c 'echo $$ >"$0"; exec "$@"' "$pidfile" "$exe" "$@" </dev/null &
display=$!
forward() {
  local program
  program=$(cat "$pidfile" 2>/dev/null || true)
  if [ -n "$program" ]; then
    kill -s "$1" "$program" 2>/dev/null || true
  else
    kill -s TERM "$display" 2>/dev/null || true   # the program has not started yet
  fi
}
trap 'forward INT' INT
trap 'forward TERM' TERM
trap 'forward HUP' HUP
# A stop request interrupts wait (its trap runs); the program is waited for again.
while kill -0 "$display" 2>/dev/null; do
  wait "$display" || true
done
wait "$display" && status=0 || status=$?
exit "$status"
