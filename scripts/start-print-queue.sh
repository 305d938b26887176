#!/usr/bin/env bash
# Starts the CUPS scheduler when it is not running and adds the PDF queue
# StepvanePDF (cups-pdf: each job becomes a PDF file in the job owner's
# ~/PDF) that the printing tests print to. It notes what it started in a
# state file, so that scripts/stop-print-queue.sh stops exactly that and
# leaves a scheduler or queue that was there before alone.
set -euo pipefail

STATE=${STEPVANE_PRINT_STATE:-/tmp/stepvane-print-queue.state}
LOG=${STEPVANE_CUPSD_LOG:-/tmp/stepvane-cupsd.log}
QUEUE=StepvanePDF
PPD=/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd

if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi

scheduler_running() { lpstat -r 2>/dev/null | grep -q "is running"; }

touch "$STATE"

if ! scheduler_running; then
  # Detached from this shell's output and session: whoever runs the tests
  # does not wait on it.
  $SUDO setsid cupsd -f >"$LOG" 2>&1 </dev/null &
  echo "cupsd_pid=$!" >>"$STATE"
  for _ in $(seq 100); do
    scheduler_running && break
    sleep 0.1
  done
  scheduler_running || { echo "cupsd did not start; see $LOG" >&2; exit 1; }
fi

if ! lpstat -p "$QUEUE" >/dev/null 2>&1; then
  # cups-pdf takes PostScript; poppler's cairo renderer keeps the fonts'
  # Unicode map through that step, so the text of the PDF can be read back.
  $SUDO lpadmin -p "$QUEUE" -v cups-pdf:/ -E -P "$PPD" -o pdftops-renderer-default=pdftocairo
  echo "queue_added=$QUEUE" >>"$STATE"
fi
echo "print queue $QUEUE ready"
