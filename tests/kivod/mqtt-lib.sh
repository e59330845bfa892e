# What kivod's MQTT tests share, after lib.sh: a mosquitto broker of their
# own on a loopback port free at run time (PORT), and a subscriber whose
# lines ("TOPIC PAYLOAD") go to $WORK/sub.txt.
PORT=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
mkdir -p "$WORK/broker"

# start_broker [CONFIG]: the first call's configuration is kept for the
# restarts; its sessions and retained messages persist across them. Run by
# root it stays root (rather than become the user mosquitto) to reach $WORK.
start_broker() {
  [ $# -gt 0 ] && printf 'user %s\n%s\npersistence true\npersistence_location %s/broker/\nlog_dest file %s/broker.log\n' \
    "$(id -un)" "$1" "$WORK" "$WORK" >"$WORK/broker.conf"
  mosquitto -c "$WORK/broker.conf" 2>>"$WORK/broker.log" &
  BROKER_PID=$!
  PIDS+=("$BROKER_PID")
  within 10 broker_up || fail "mosquitto did not start"
}

broker_up() { grep -q "Opening ipv4 listen socket on port $PORT" "$WORK/broker.log" 2>/dev/null && port_open; }
port_open() { python3 -c "import socket; socket.create_connection(('127.0.0.1', $PORT), 1)" 2>/dev/null; }

stop_broker() {
  kill -TERM "$BROKER_PID"
  wait "$BROKER_PID" 2>/dev/null
  : >"$WORK/broker.log"
}

# start_subscriber [OPTION...]: mosquitto_sub with these options (TLS, a
# user) in a lasting session (-c) with QoS 1, so what comes while it
# reconnects after a broker restart is kept for it.
start_subscriber() {
  CLIENT=(-h 127.0.0.1 -p "$PORT" "$@")
  mosquitto_sub "${CLIENT[@]}" -i kivo-test -c -q 1 -v -t 'kivo/#' -t 'homeassistant/#' \
    >>"$WORK/sub.txt" 2>>"$WORK/sub.log" &
  PIDS+=($!)
  within 10 subscribed || fail "mosquitto_sub did not subscribe"
}

subscribed() {
  mosquitto_pub "${CLIENT[@]}" -t kivo/test/probe -m probe 2>/dev/null
  grep -q '^kivo/test/probe ' "$WORK/sub.txt"
}

received() { grep -q -- "$1" "$WORK/sub.txt"; }
# received_last PATTERN PAYLOAD: the last line matching PATTERN ends in PAYLOAD.
received_last() { [ "$(grep -- "$1" "$WORK/sub.txt" | tail -n 1 | cut -d' ' -f2-)" = "$2" ]; }
# journal_says NAME TEXT COUNT: kivod NAME's log has COUNT lines with TEXT.
journal_says() { [ "$(grep -c -- "$2" "$WORK/$1.log")" -ge "$3" ]; }
