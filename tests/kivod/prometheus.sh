#!/usr/bin/env bash
# A real Prometheus server scrapes kivod, which records kivosim's drive at
# ten times the speed, all on loopback with ports free at the time: the
# HTTP API's query then gives kivo_input_volts, up is 1, and the shipped
# alert rules evaluate without error. Prints the queries' answers.
#   tests/kivod/prometheus.sh BUILD SOURCE
source "$(dirname "$0")/lib.sh" "$1"
SOURCE=$(realpath "$2")
command -v prometheus >/dev/null || fail "prometheus is missing (Debian package prometheus)"
unset KIVO_DEVICE # the library finds kivosim's service on its default socket

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
KIVOD_PORT=$(free_port)
PROMETHEUS_PORT=$(free_port)

"$KIVOSIM" --speed 10 >"$WORK/kivosim.log" 2>&1 &
PIDS+=($!)
start_kivod metrics --listen "127.0.0.1:$KIVOD_PORT" --database "$WORK/history.db"
within 10 notified metrics "STATUS=module connected" || fail "kivod did not find kivosim"
curl -sf "http://127.0.0.1:$KIVOD_PORT/metrics" >"$WORK/metrics.txt" || fail "kivod serves no /metrics"
out=$(promtool check metrics <"$WORK/metrics.txt" 2>&1) || fail "promtool check metrics: $out"

cat >"$WORK/prometheus.yml" <<EOF
global:
  scrape_interval: 1s
  evaluation_interval: 1s
rule_files:
  - $SOURCE/dist/prometheus/kivo.rules.yml
scrape_configs:
  - job_name: kivo
    static_configs:
      - targets: ["127.0.0.1:$KIVOD_PORT"]
EOF
prometheus --config.file="$WORK/prometheus.yml" --storage.tsdb.path="$WORK/tsdb" \
  --web.listen-address="127.0.0.1:$PROMETHEUS_PORT" --log.level=warn >"$WORK/prometheus.log" 2>&1 &
PIDS+=($!)

# query EXPR: the API's answer to an instant query.
query() { curl -sf --get "http://127.0.0.1:$PROMETHEUS_PORT/api/v1/query" --data-urlencode "query=$1"; }
# has_value EXPR: the query gives at least one sample.
has_value() { query "$1" | python3 -c 'import json, sys; sys.exit(not json.load(sys.stdin)["data"]["result"])'; }
within 30 has_value 'kivo_input_volts' || fail "no kivo_input_volts: $(query kivo_input_volts)"
within 10 has_value 'up{job="kivo"} == 1' || fail "up is not 1: $(query up)"
within 10 has_value 'kivo_events_total{kind="recorder-start"} == 1' || fail "no recorder-start counted"
# Two evaluations of every rule, none in error.
rules_ok() {
  curl -sf "http://127.0.0.1:$PROMETHEUS_PORT/api/v1/rules" | python3 -c '
import json, sys
rules = [r for g in json.load(sys.stdin)["data"]["groups"] for r in g["rules"]]
bad = [r["name"] + ": " + r.get("lastError", "") for r in rules if r["health"] != "ok"]
sys.exit(print("\n".join(bad)) if bad or not rules else 0)'
}
within 10 rules_ok || fail "alert rules: $(rules_ok)"
echo "query kivo_input_volts: $(query kivo_input_volts)"
echo "query up: $(query 'up{job="kivo"}')"
stop_kivod "$KIVOD_PID"
[ $STOP_CODE = 0 ] || fail "kivod exited $STOP_CODE"
