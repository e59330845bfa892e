#!/usr/bin/env bash
# Idle cost of kivoconf on the steady simulated module against the bare
# baseline dialog: CPU seconds each uses over the same stretch of time, in
# one Xvfb session. Usage: bench/kivoconf/idle_cpu.sh [build] [seconds]
set -eu
source "$(dirname "$0")/../../scripts/lib/kivo.sh"
BUILD=$(realpath "${1:-build}")
SECONDS_TO_RUN=${2:-20}

measure() {
  "$@" >/dev/null 2>&1 &
  local pid=$!
  sleep 2 # start-up is not idle time
  local before after
  before=$(awk '{ print $14 + $15 }' /proc/$pid/stat)
  sleep "$SECONDS_TO_RUN"
  after=$(awk '{ print $14 + $15 }' /proc/$pid/stat)
  kill $pid
  wait $pid 2>/dev/null || true
  echo $((after - before))
}

run() {
  local ticks=$(getconf CLK_TCK)
  local program baseline
  program=$(cd "$(mktemp -d)" && KIVO_DEVICE=sim:steady measure "$BUILD/bin/kivoconf")
  baseline=$(measure "$BUILD/bench/bench_bare_dialog")
  awk -v p="$program" -v b="$baseline" -v t="$ticks" -v s="$SECONDS_TO_RUN" 'BEGIN {
    printf "kivoconf:     %.2f %% of one core\n", 100 * p / t / s
    printf "bare dialog:  %.2f %% of one core\n", 100 * b / t / s
    printf "ratio:        %.2f\n", (b > 0 ? p / b : 0)
  }'
}

if [ -z "${DISPLAY:-}" ]; then
  in_xvfb "$0" "$BUILD" "$SECONDS_TO_RUN"
  exit
fi
run
