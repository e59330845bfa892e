#!/usr/bin/env bash
# kivod at rest, as a car PC runs it all day: a steady module (kivosim's
# service, so the module's own work is not counted), a sample a second,
# the default poll and commit periods. Prints the share of one core it uses
# (from /proc/PID/stat), its resident memory, and the bytes it has the
# kernel write to storage per hour (write_bytes of /proc/PID/io, which
# counts SQLite's journal and checkpoints too), scaled from the run.
# Targets: under 0.2 % of a core, under 12 MiB resident, under 8 MiB/h.
# Usage: bench/kivod/rest.sh [build] [seconds]   (default 300 s)
set -eu
source "$(dirname "$0")/../../scripts/lib/kivo.sh"
BUILD=$(realpath "${1:-build}")
SECONDS_TO_RUN=${2:-300}
WORK=$(mktemp -d /tmp/kivod-bench-XXXX)
export XDG_RUNTIME_DIR=$WORK/run XDG_STATE_HOME=$WORK/state XDG_CONFIG_HOME=$WORK/config
mkdir -m 0700 "$XDG_RUNTIME_DIR"
unset KIVO_DEVICE

"$BUILD/bin/kivosim" --steady &
service=$!
kivod=""
trap 'kill $service $kivod 2>/dev/null; wait 2>/dev/null; rm -rf "$WORK"' EXIT
kivosim_ready "$BUILD/bin/kivosim"
"$BUILD/bin/kivod" &
kivod=$!
# Finding the module and reading its limits is not rest; nor is the first
# commit, which makes the database.
sleep 15
ticks() { awk '{ print $14 + $15 }' /proc/$kivod/stat; }
written() { awk '/^write_bytes:/ { print $2 }' /proc/$kivod/io; }
ticks_before=$(ticks)
bytes_before=$(written)
sleep "$SECONDS_TO_RUN"
ticks_after=$(ticks)
bytes_after=$(written)
rss=$(awk '/^VmRSS:/ { print $2 }' /proc/$kivod/status)
hwm=$(awk '/^VmHWM:/ { print $2 }' /proc/$kivod/status)
samples=$(sqlite3 "$XDG_STATE_HOME/kivo/history.db" 'SELECT count(*) FROM samples')
awk -v t="$(getconf CLK_TCK)" -v d=$((ticks_after - ticks_before)) -v s="$SECONDS_TO_RUN" \
  'BEGIN { printf "kivod at rest: %.3f %% of one core (%d ticks in %d s)\n", 100 * d / t / s, d, s }'
echo "kivod resident memory: $((rss / 1024)).$(((rss % 1024) * 10 / 1024)) MiB (peak $((hwm / 1024)).$(((hwm % 1024) * 10 / 1024)) MiB)"
awk -v b=$((bytes_after - bytes_before)) -v s="$SECONDS_TO_RUN" \
  'BEGIN { printf "kivod writes: %.2f MiB per hour (%d bytes in %d s)\n", b * 3600 / s / 1048576, b, s }'
echo "samples stored: $samples"
