# What kivod's process tests share: a work folder, kivod started with a
# notification socket of its own (so a test waits for READY and STATUS as
# systemd would), waits on conditions with a time-out, and the cleanup.
#   source tests/kivod/lib.sh BUILD
BUILD=$(realpath "${1:?build folder}")
KIVOD="$BUILD/bin/kivod"
KIVOSIM="$BUILD/bin/kivosim"
KIVOCTL="$BUILD/bin/kivoctl"
WORK=$(mktemp -d /tmp/kivod-test-XXXX)
PIDS=()

cleanup() {
  local pid
  for pid in "${PIDS[@]}"; do kill -9 "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  for log in "$WORK"/*.log; do [ -s "$log" ] && { echo "--- $log"; tail -n 20 "$log"; } >&2; done
  exit 1
}

# within SECONDS COMMAND...: true once COMMAND succeeds, false after SECONDS.
within() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.05
  done
}

# The messages a kivod sends to systemd, one a line in $1 (a datagram
# socket at $1.sock that NOTIFY_SOCKET names).
start_notify_listener() {
  python3 -u -c '
import socket, sys
s = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
s.bind(sys.argv[1] + ".sock")
print("LISTENING", flush=True)
while True:
    for line in s.recv(4096).decode().split("\n"):
        print(line, flush=True)
' "$1" >"$1" 2>&1 &
  PIDS+=($!)
  within 10 grep -q LISTENING "$1" || fail "no notification listener"
}

# start_kivod NAME ARGS...: kivod in the background (with --listen off
# unless ARGS has --listen), its stderr in
# $WORK/NAME.log and its messages to systemd in $WORK/NAME.notify; its
# process id in KIVOD_PID.
start_kivod() {
  local name=$1
  shift
  # No metrics unless asked for: tests run side by side would meet on the
  # default port, as would a kivod of the machine's own.
  case " $* " in *" --listen "*) ;; *) set -- --listen off "$@" ;; esac
  rm -f "$WORK/$name.notify" "$WORK/$name.notify.sock"
  start_notify_listener "$WORK/$name.notify"
  NOTIFY_SOCKET="$WORK/$name.notify.sock" "$KIVOD" "$@" 2>"$WORK/$name.log" &
  KIVOD_PID=$!
  PIDS+=("$KIVOD_PID")
}

notified() { grep -q -- "$2" "$WORK/$1.notify" 2>/dev/null; }

# stop_kivod PID: SIGTERM, then waits; the exit code and the milliseconds
# it took in STOP_CODE and STOP_MS.
stop_kivod() {
  local started
  started=$(date +%s%N)
  kill -TERM "$1"
  wait "$1"
  STOP_CODE=$?
  STOP_MS=$((($(date +%s%N) - started) / 1000000))
}

# The simulated module's time, and whether it is past $1 seconds.
sim_time() { "$KIVOSIM" ctl status 2>/dev/null | sed -n 's/^time=//p'; }
sim_past() { awk -v t="$(sim_time)" -v end="$1" 'BEGIN { exit !(t != "" && t >= end) }'; }

sql() { sqlite3 -batch -noheader "$@"; }
