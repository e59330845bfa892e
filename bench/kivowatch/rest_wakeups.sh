#!/usr/bin/env bash
# kivowatch at rest on the steady simulated module, docked in a tray, beside
# the bare baseline dialog: context switches of all threads (each one a
# wakeup) and CPU time over the same stretch, with the popup resting shown
# (always on top) and resting hidden. All three run at once in one Xvfb
# session, with trayer as the tray. Usage: bench/kivowatch/rest_wakeups.sh [build] [seconds]
set -eu
source "$(dirname "$0")/../../scripts/lib/kivo.sh"
BUILD=$(realpath "${1:-build}")
SECONDS_TO_RUN=${2:-60}

if [ -z "${DISPLAY:-}" ]; then
  in_xvfb "$0" "$BUILD" "$SECONDS_TO_RUN"
  exit
fi

WORK=$(mktemp -d)
PIDS=()
trap 'for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null; done; wait 2>/dev/null; rm -rf "$WORK"' EXIT

# Voluntary context switches per thread (each one a sleep that ended in a
# wakeup; involuntary ones are the machine's other load): "name count" lines.
switches() {
  local task
  for task in /proc/"$1"/task/*; do
    awk -v name="$(cat "$task/comm")" '/^voluntary_ctxt_switches/ { n += $2 } END { print name "\t" n }' "$task/status"
  done
}
# CPU time of all threads in nanoseconds.
cpu_ns() { cat /proc/"$1"/task/*/schedstat | awk '{ n += $1 } END { printf "%.0f\n", n }'; }

# Starts a program with a home of its own; `popup` 0 makes kivowatch's popup rest hidden.
start() {
  local name=$1 popup=$2
  shift 2
  mkdir -p "$WORK/$name/config/Orvane" "$WORK/$name/run"
  chmod 700 "$WORK/$name/run"
  # Without a compositing manager only a full opacity rests shown.
  printf '[Kivo%%20Tray]\nAlwaysOnTop=%s\nTransparency=100\n' "$popup" >"$WORK/$name/config/Orvane/kivowatch.conf"
  (cd "$BUILD/share/kivowatch" && HOME="$WORK/$name" XDG_CONFIG_HOME="$WORK/$name/config" \
    XDG_RUNTIME_DIR="$WORK/$name/run" DBUS_SESSION_BUS_ADDRESS= KIVO_DEVICE=sim:steady exec "$@") \
    >"$WORK/$name.log" 2>&1 &
  PIDS+=($!)
  eval "PID_$name=$!"
}

start_trayer
sleep 1
start shown 1 "$BUILD/bin/kivowatch"
start hidden 0 "$BUILD/bin/kivowatch"
start baseline 1 "$BUILD/bench/bench_bare_dialog"
# Start-up is not rest: kivowatch loads the module's parameters, and the
# toolkit's pixmap cache drops the start-up pictures 30 s after they were made.
sleep 35

for name in shown hidden baseline; do
  pid_var="PID_$name"
  switches "${!pid_var}" >"$WORK/$name.before"
  cpu_ns "${!pid_var}" >"$WORK/$name.cpu.before"
done
sleep "$SECONDS_TO_RUN"
for name in shown hidden baseline; do
  pid_var="PID_$name"
  switches "${!pid_var}" >"$WORK/$name.after"
  cpu_ns "${!pid_var}" >"$WORK/$name.cpu.after"
done

printf '%-22s %12s %10s   %s\n' program "wakeups/s" "% core" "by thread (wakeups/s)"
for name in shown hidden baseline; do
  case $name in
  shown) label="kivowatch, popup shown" ;;
  hidden) label="kivowatch, popup hidden" ;;
  baseline) label="bare baseline dialog" ;;
  esac
  # Threads are matched by position: the same threads live through the run.
  per_thread=$(paste "$WORK/$name.before" "$WORK/$name.after" |
    awk -F'\t' -v s="$SECONDS_TO_RUN" '{ printf "%s %.2f, ", $1, ($4 - $2) / s }')
  total=$(paste "$WORK/$name.before" "$WORK/$name.after" | awk -F'\t' '{ n += $4 - $2 } END { print n }')
  awk -v l="$label" -v n="$total" -v s="$SECONDS_TO_RUN" -v c0="$(cat "$WORK/$name.cpu.before")" \
    -v c1="$(cat "$WORK/$name.cpu.after")" -v pt="${per_thread%, }" \
    'BEGIN { printf "%-22s %12.2f %10.3f   %s\n", l, n / s, 100 * (c1 - c0) / 1e9 / s, pt }'
done
