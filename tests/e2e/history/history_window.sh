#!/usr/bin/env bash
# kivod records the slow shut-down scenario played by kivosim at ten times
# the speed; the History window then shows its crank dip, its states in
# order and its cut trip (tests/HistoryWindowCheck). Screenshots go to
# <build>/e2e-shots.
#   history_window.sh BUILD SOURCE
source "$(dirname "$0")/../lib.sh"
SOURCE=$(realpath "${2:?source folder}")
unset KIVO_DEVICE # the library finds kivosim's service on its default socket
DB="$WORK/drive.db"
# At ten times the speed a 250 ms poll would be 2.5 s of the module's time.
printf '[record]\npoll = 25ms\ncommit = 1s\n' >"$WORK/kivod.conf"

sim_time() { "$BUILD/bin/kivosim" ctl status 2>/dev/null | sed -n 's/^time=//p'; }
sim_past() { awk -v t="$(sim_time)" -v end="$1" 'BEGIN { exit !(t != "" && t >= end) }'; }
socket_up() { [ -S "$XDG_RUNTIME_DIR/kivo/module.sock" ]; }

# kivosim first, and kivod as soon as its socket is there: the library then
# connects at once, before the crank 0.3 s in (the reconnect would come a
# second late).
"$BUILD/bin/kivosim" --scenario "$SOURCE/device/sim/scenarios/slow-shutdown.scenario" --speed 10 \
  >"$WORK/kivosim.log" 2>&1 &
SIM=$!
PIDS+=("$SIM")
for _ in $(seq 1000); do socket_up && break; sleep 0.01; done
socket_up || fail "kivosim made no socket"
"$BUILD/bin/kivod" --config "$WORK/kivod.conf" --database "$DB" 2>"$WORK/kivod.log" &
KIVOD=$!
PIDS+=("$KIVOD")
within 20 sim_past 60 || fail "kivosim did not reach 60 s"
kill -TERM "$KIVOD"
wait "$KIVOD" || fail "kivod exited $?: $(cat "$WORK/kivod.log")"
"$BUILD/bin/kivosim" ctl quit >/dev/null 2>&1
wait "$SIM"

# What kivod recorded, as kivoctl tells it: the cut trip with its crank, and
# the states in the order they came.
trip=$("$BUILD/bin/kivoctl" trips --json --database "$DB" | grep '"ending":"cut"' | head -n 1)
[ -n "$trip" ] || fail "kivod recorded no cut trip"
start=$(sed -n 's/.*"start_ms":\([0-9]*\).*/\1/p' <<<"$trip")
grep -q '"crank_min_vin":[0-9]' <<<"$trip" || fail "kivod missed the crank: $trip"
states=$("$BUILD/bin/kivoctl" events --database "$DB" |
  sed -n 's/.* state  *\([A-Z_]*\) -> \([A-Z_]*\) .*/\1 \2/p' |
  awk '{ if (NR == 1) printf "%s", $1; printf " %s", $2 } END { print "" }')
[ -n "$states" ] || fail "kivod recorded no state change"

KIVO_HISTORY_DB="$DB" KIVO_TRIP_START_MS="$start" KIVO_STATES="$states" KIVO_SHOTS="$SHOTS" \
  "$BUILD/tests/e2e_history_window_check" >"$WORK/out.log" 2>&1 || fail "the History window check failed"
