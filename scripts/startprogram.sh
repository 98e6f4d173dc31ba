#!/usr/bin/env bash
# Starts the built program: on the desktop's display when there is one, else
# under a virtual X display (xvfb-run, 1440x900).
#   bash scripts/startprogram.sh EXECUTABLE [ARGUMENTS...]
set -euo pipefail
exe=$1
shift
# Qt keeps its runtime files in XDG_RUNTIME_DIR, which a login session sets;
# without one (root under sudo or su, ssh without a session manager, a
# container) Qt says "XDG_RUNTIME_DIR not set" at every start and uses
# /tmp/runtime-USER. The same folder is made here, for this account alone
# (0700), and handed to the program; one of another owner or a link is left
# alone, and Qt then speaks as before.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  runtime=/tmp/runtime-$(id -un)
  [ -e "$runtime" ] || [ -L "$runtime" ] || mkdir -m 0700 "$runtime" 2>/dev/null || true
  if [ -d "$runtime" ] && [ ! -L "$runtime" ] && [ -O "$runtime" ]; then
    chmod 0700 "$runtime"
    export XDG_RUNTIME_DIR=$runtime
  fi
fi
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
# A request that comes before the program has started waits for it.
pending=
# The pid is read by the shell itself: a command run in the foreground here
# (a `cat` in a command substitution) would take the same Ctrl+C, and the
# shell, seeing its child die of it, could end with it before passing it on.
deliver() {
  local program=
  read -r program <"$pidfile" 2>/dev/null || true
  if [ -n "$pending" ] && [ -n "$program" ]; then
    kill -s "$pending" "$program" 2>/dev/null || true
    pending=
  fi
}
trap 'pending=INT; deliver' INT
trap 'pending=TERM; deliver' TERM
trap 'pending=HUP; deliver' HUP
while kill -0 "$display" 2>/dev/null; do
  sleep 0.2 &
  wait $! || true   # a stop request ends the wait at once (its trap runs)
  deliver
done
wait "$display" && status=0 || status=$?
exit "$status"
