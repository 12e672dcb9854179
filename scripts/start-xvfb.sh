#!/bin/bash
# Starts an Xvfb display of its own and prints its number; the caller kills
# the process whose id is written to "$1" when done.
set -euo pipefail
pidfile=${1:?pid file}
for n in $(seq 90 140); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then
    Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
    echo $! > "$pidfile"
    for _ in $(seq 1 50); do
      [ -e "/tmp/.X11-unix/X$n" ] && { echo "$n"; exit 0; }
      sleep 0.1
    done
    kill "$(cat "$pidfile")" 2>/dev/null || true
  fi
done
echo "no free X display" >&2
exit 1
