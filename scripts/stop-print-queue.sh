#!/usr/bin/env bash
# Undoes what scripts/start-print-queue.sh did, and nothing else: removes
# the queue if it added it and stops the scheduler if it started it.
set -euo pipefail

STATE=${STEPVANE_PRINT_STATE:-/tmp/stepvane-print-queue.state}
[ -f "$STATE" ] || exit 0
if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi

queue=$(sed -n 's/^queue_added=//p' "$STATE" | tail -n 1)
pid=$(sed -n 's/^cupsd_pid=//p' "$STATE" | tail -n 1)

if [ -n "$queue" ]; then
  $SUDO lpadmin -x "$queue" || true
fi
# Only the process it started: the pid must still belong to cupsd (or to
# the sudo that runs it).
comm=$( [ -n "$pid" ] && cat "/proc/$pid/comm" 2>/dev/null || true )
if [ "$comm" = cupsd ] || [ "$comm" = sudo ]; then
  $SUDO kill "$pid"
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
fi
rm -f "$STATE"
