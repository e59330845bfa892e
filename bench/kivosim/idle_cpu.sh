#!/usr/bin/env bash
# kivosim at rest with two clients polling it as kivoconf (400 ms) and
# kivowatch (1000 ms) do: the share of one core the service uses.
# Usage: bench/kivosim/idle_cpu.sh [build] [seconds]
set -eu
source "$(dirname "$0")/../../scripts/lib/kivo.sh"
BUILD=$(realpath "${1:-build}")
SECONDS_TO_RUN=${2:-30}
XDG_RUNTIME_DIR=$(mktemp -d /tmp/kivosim-bench-XXXX)
export XDG_RUNTIME_DIR
unset KIVO_DEVICE

"$BUILD/bin/kivosim" --steady &
service=$!
trap 'kill $service $first $second 2>/dev/null; wait 2>/dev/null; rm -rf "$XDG_RUNTIME_DIR"' EXIT
kivosim_ready "$BUILD/bin/kivosim"
"$BUILD/tests/kivo_client" watch 400 >/dev/null &
first=$!
"$BUILD/tests/kivo_client" watch 1000 >/dev/null &
second=$!
sleep 2 # connecting is not rest
before=$(awk '{ print $14 + $15 }' /proc/$service/stat)
sleep "$SECONDS_TO_RUN"
after=$(awk '{ print $14 + $15 }' /proc/$service/stat)
"$BUILD/bin/kivosim" ctl status | grep '^clients='
awk -v t="$(getconf CLK_TCK)" -v d=$((after - before)) -v s="$SECONDS_TO_RUN" \
  'BEGIN { printf "kivosim at rest: %.3f %% of one core (%d ticks in %d s)\n", 100 * d / t / s, d, s }'
