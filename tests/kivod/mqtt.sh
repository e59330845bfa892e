#!/usr/bin/env bash
# kivod publishing to a real broker (mosquitto on loopback, a port free at
# run time) as kivosim plays a scenario ten times as fast, watched with
# mosquitto_sub:
# - the state, the events and the discovery messages arrive and parse, and
#   every value a discovered entity reads is in the state;
# - the broker stopped for 20 s meanwhile, then started again: every event
#   kivod stored reaches the broker, in the order stored, and nothing else;
# - a clean stop says "offline", within kivod's 2 s;
# - a kivod started before the broker connects when it comes, counts what
#   its full queue dropped, and the broker says "offline" for it when it is
#   killed.
#   tests/kivod/mqtt.sh BUILD SOURCE
source "$(dirname "$0")/lib.sh" "$1"
SCENARIOS="$(realpath "$2")/device/sim/scenarios"
source "$(dirname "$0")/mqtt-lib.sh"
unset KIVO_DEVICE # the library finds kivosim's service on its default socket
DB="$WORK/history.db"

start_broker "listener $PORT 127.0.0.1
allow_anonymous true"
start_subscriber
printf '[record]\npoll = 25ms\ncommit = 1s\n[mqtt]\nbroker = 127.0.0.1:%s\nnode = van-7\ninterval = 1s\n' "$PORT" \
  >"$WORK/kivod.conf"
start_kivod mqtt --config "$WORK/kivod.conf" --database "$DB"
within 10 notified mqtt READY=1 || fail "kivod not ready"
"$KIVOSIM" --scenario "$SCENARIOS/stop-and-go.scenario" --speed 10 >"$WORK/kivosim.log" 2>&1 &
PIDS+=($!)

# 1. What a subscriber sees while the broker is there.
within 15 received 'kivo/van-7/state {.*"connected":true.*"vin":[0-9]' || fail "no state with a module"
within 10 received 'kivo/van-7/event {.*"kind":"module-back"' || fail "no module-back event"
within 10 received '^kivo/van-7/availability online$' || fail "not online"
python3 - "$WORK/sub.txt" <<'EOF' || fail "the messages do not parse or do not fit"
import json, re, sys
state, configs, events = None, {}, 0
for line in open(sys.argv[1]):
    topic, _, payload = line.rstrip("\n").partition(" ")
    if topic.startswith("kivo/van-7/") and topic.endswith(("/state", "/event", "/trip")) or "/config" in topic:
        value = json.loads(payload)
        if topic == "kivo/van-7/state" and value["connected"]:
            state = value
        elif topic.startswith("homeassistant/"):
            configs[topic] = value
        elif topic == "kivo/van-7/event":
            events += 1
assert state and events, "no state with a module, or no event"
assert len(configs) == 10, sorted(configs)
for topic, config in configs.items():
    assert config["state_topic"] == "kivo/van-7/state", topic
    assert config["availability"][0]["topic"] == "kivo/van-7/availability", topic
    assert config["device"]["identifiers"] == ["kivo_van-7"], topic
    # The value each entity shows is a key of the state.
    path = re.search(r"value_json\.([a-z_.]+)", config["value_template"]).group(1)
    value = state
    for key in path.split("."):
        assert key in value, f"{topic}: {path} is not in the state"
        value = value[key]
units = {c["unique_id"]: c.get("unit_of_measurement") for c in configs.values()}
assert units["kivo_van-7_vin"] == "V" and units["kivo_van-7_pout"] == "W" and units["kivo_van-7_temperature"] == "°C", units
print(f"state, {events} events and {len(configs)} discovery messages parse")
EOF

# 2. The broker away for 20 s while the scenario goes on.
before=$(grep -c '^kivo/van-7/event ' "$WORK/sub.txt")
stop_broker
sleep 20
start_broker
within 45 journal_says mqtt ": connected$" 2 || fail "kivod did not reconnect"
within 20 sim_past 70 || fail "kivosim did not reach 70 s"
stop_kivod "$KIVOD_PID"
[ $STOP_CODE = 0 ] || fail "kivod exited $STOP_CODE"
# Saying goodbye to the broker keeps within kivod's 2 s for a stop.
[ $STOP_MS -lt 2000 ] || fail "the stop took $STOP_MS ms"
within 10 received_last '^kivo/van-7/availability ' offline || fail "no offline after the stop"
echo "stopped in $STOP_MS ms, offline"

"$KIVOCTL" events --json --database "$DB" >"$WORK/stored.json" || fail "kivoctl events"
python3 - "$WORK/sub.txt" "$WORK/stored.json" "$before" <<'EOF' || fail "what arrived is not what kivod stored"
import json, sys
sub, stored, before = sys.argv[1], sys.argv[2], int(sys.argv[3])
key = lambda e: (e["time_ms"], e["kind"], e["detail"])
arrived = [key(json.loads(l.split(" ", 1)[1])) for l in open(sub) if l.startswith("kivo/van-7/event ")]
kept = [key(json.loads(l)) for l in open(stored)]
assert len(arrived) - before >= 5, f"only {len(arrived) - before} events came after the outage began"
if arrived != kept:
    for i, (a, k) in enumerate(zip(arrived + [None] * len(kept), kept + [None] * len(arrived))):
        if a != k:
            sys.exit(f"event {i}: arrived {a}, stored {k}")
print(f"{len(kept)} events arrived in the order stored, {len(arrived) - before} of them after the outage began")
EOF
grep -q '^kivo/van-7/trip {.*"ending":"ignition-back"' "$WORK/sub.txt" || fail "no trip figures"

# 3. A kivod started while the broker is away connects once it is there;
# with room for one message, its first two events (recorder-start and
# module-back) leave one dropped and counted. Killed, the broker says it is
# offline.
stop_broker
printf 'queue = 1\n' | cat "$WORK/kivod.conf" - >"$WORK/queue1.conf"
start_kivod killed --config "$WORK/queue1.conf" --database "$DB"
within 10 journal_says killed "cannot connect: Connection refused" 1 || fail "kivod did not try the broker"
start_broker
within 15 journal_says killed ": connected$" 1 || fail "kivod did not connect to a broker started after it"
within 10 received 'kivo/van-7/event {.*"kind":"module-back".*"dropped":1}' || fail "no count of the event dropped"
journal_says killed "dropping the oldest events" 1 && journal_says killed "dropped while the broker was away: 1" 1 ||
  fail "the drop is not in the journal"
within 10 received_last '^kivo/van-7/availability ' online || fail "the second kivod is not online"
kill -9 "$KIVOD_PID"
wait "$KIVOD_PID" 2>/dev/null
within 10 received_last '^kivo/van-7/availability ' offline || fail "no offline from the broker after kill -9"
echo "killed: the broker published offline"
