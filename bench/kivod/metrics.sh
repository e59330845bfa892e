#!/usr/bin/env bash
# How fast kivod answers GET /metrics, from another process on loopback,
# while it records a steady module (kivosim's service): wrk on one
# connection kept open (as Prometheus keeps it between scrapes) and curl
# with a new connection each time. Prints the median and the 99th
# percentile of each. Target: under 5 ms.
# Usage: bench/kivod/metrics.sh [build] [seconds]   (default 10 s of wrk, 500 curls)
set -eu
source "$(dirname "$0")/../../scripts/lib/kivo.sh"
BUILD=$(realpath "${1:-build}")
SECONDS_TO_RUN=${2:-10}
WORK=$(mktemp -d /tmp/kivod-bench-XXXX)
export XDG_RUNTIME_DIR=$WORK/run XDG_STATE_HOME=$WORK/state XDG_CONFIG_HOME=$WORK/config
mkdir -m 0700 "$XDG_RUNTIME_DIR"
unset KIVO_DEVICE

"$BUILD/bin/kivosim" --steady &
service=$!
kivod=""
trap 'kill $service $kivod 2>/dev/null; wait 2>/dev/null; rm -rf "$WORK"' EXIT
kivosim_ready "$BUILD/bin/kivosim"
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
url="http://127.0.0.1:$port/metrics"
"$BUILD/bin/kivod" --listen "127.0.0.1:$port" --database "$WORK/history.db" &
kivod=$!
connected() { curl -sf "$url" | grep -q '^kivo_connected{backend="socket"} 1$'; }
for _ in $(seq 100); do connected && break; sleep 0.1; done
connected || { echo "kivod serves no connected module at $url" >&2; exit 1; }
echo "page: $(curl -sf "$url" | wc -c) bytes, $(curl -sf "$url" | grep -vc '^#') samples"

wrk -t1 -c1 -d"${SECONDS_TO_RUN}s" --latency "$url" >"$WORK/wrk.txt"
requests=$(awk '/requests in/ { print $1 }' "$WORK/wrk.txt")
# wrk prints "50%  123.00us" or "1.20ms": in ms.
wrk_ms() { awk -v p="$1" '$1 == p { v = $2; if (v ~ /us$/) v /= 1000; else if (v ~ /ms$/) v += 0; else v *= 1000; printf "%.3f", v }' "$WORK/wrk.txt"; }
echo "wrk, one connection kept open: median $(wrk_ms 50%) ms, p99 $(wrk_ms 99%) ms ($requests requests)"

for _ in $(seq 500); do curl -s -o /dev/null -w '%{time_total}\n' "$url"; done | sort -n >"$WORK/curl.txt"
curl_ms() { awk -v q="$1" '{ v[NR] = $1 } END { i = int(NR * q + 0.999); if (i < 1) i = 1; printf "%.3f", v[i] * 1000 }' "$WORK/curl.txt"; }
echo "curl, a new connection each: median $(curl_ms 0.5) ms, p99 $(curl_ms 0.99) ms (500 requests)"
