#!/usr/bin/env bash
# kivod at rest, as a car PC runs it all day: a steady module (kivosim's
# service, so the module's own work is not counted), a sample a second,
# the default poll and commit periods. Prints the share of one core it uses
# (from /proc/PID/stat), its resident memory, and the bytes it has the
# kernel write to storage per hour (write_bytes of /proc/PID/io, which
# counts SQLite's journal and checkpoints too), scaled from the run.
# Targets: under 0.2 % of a core, under 12 MiB resident, under 8 MiB/h;
# with its outputs on, under 0.3 % of a core.
# The outputs named after the seconds are on, the others off:
#   prometheus  a real Prometheus scrapes /metrics every 15 s (its default)
# Usage: bench/kivod/rest.sh [build] [seconds] [output...]   (default 300 s, none)
set -eu
source "$(dirname "$0")/../../scripts/lib/kivo.sh"
BUILD=$(realpath "${1:-build}")
SECONDS_TO_RUN=${2:-300}
OUTPUTS=("${@:3}")
WORK=$(mktemp -d /tmp/kivod-bench-XXXX)
export XDG_RUNTIME_DIR=$WORK/run XDG_STATE_HOME=$WORK/state XDG_CONFIG_HOME=$WORK/config
mkdir -m 0700 "$XDG_RUNTIME_DIR"
unset KIVO_DEVICE

"$BUILD/bin/kivosim" --steady &
service=$!
kivod=""
outputs=() # their process ids
trap 'kill $service $kivod "${outputs[@]}" 2>/dev/null; wait 2>/dev/null; rm -rf "$WORK"' EXIT
kivosim_ready "$BUILD/bin/kivosim"
free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
listen=off
for output in "${OUTPUTS[@]}"; do
  case $output in
  prometheus)
    listen=127.0.0.1:$(free_port)
    prometheus_web=127.0.0.1:$(free_port)
    printf 'global:\n  scrape_interval: 15s\nscrape_configs:\n  - job_name: kivo\n    static_configs:\n      - targets: ["%s"]\n' \
      "$listen" >"$WORK/prometheus.yml"
    prometheus --config.file="$WORK/prometheus.yml" --storage.tsdb.path="$WORK/tsdb" \
      --web.listen-address="$prometheus_web" --log.level=warn 2>"$WORK/prometheus.log" &
    outputs+=($!)
    ;;
  *)
    echo "unknown output $output (known: prometheus)" >&2
    exit 64
    ;;
  esac
done
"$BUILD/bin/kivod" --listen "$listen" &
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
  -v o="${OUTPUTS[*]:-none}" 'BEGIN { printf "kivod at rest (outputs: %s): %.3f %% of one core (%d ticks in %d s)\n", o, 100 * d / t / s, d, s }'
echo "kivod resident memory: $((rss / 1024)).$(((rss % 1024) * 10 / 1024)) MiB (peak $((hwm / 1024)).$(((hwm % 1024) * 10 / 1024)) MiB)"
awk -v b=$((bytes_after - bytes_before)) -v s="$SECONDS_TO_RUN" \
  'BEGIN { printf "kivod writes: %.2f MiB per hour (%d bytes in %d s)\n", b * 3600 / s / 1048576, b, s }'
echo "samples stored: $samples"
# What the outputs did meanwhile, so a figure never stands for work not done.
if [ "$listen" != off ]; then
  scrapes=$(curl -sf --get "http://$prometheus_web/api/v1/query" \
    --data-urlencode "query=sum_over_time(up{job=\"kivo\"}[${SECONDS_TO_RUN}s])" |
    python3 -c 'import json, sys; r = json.load(sys.stdin)["data"]["result"]; print(r[0]["value"][1] if r else 0)')
  echo "Prometheus scrapes answered in the run: $scrapes (one each 15 s)"
fi
