#!/usr/bin/env bash
# kivod recording kivosim as it plays each shipped scenario that ends a trip
# its own way, at ten times the speed: afterwards kivoctl trips and kivoctl
# events show the trips with those endings.
#   tests/kivod/scenarios.sh BUILD SOURCE
source "$(dirname "$0")/lib.sh" "$1"
SCENARIOS="$(realpath "$2")/device/sim/scenarios"
unset KIVO_DEVICE # the library finds kivosim's service on its default socket
# At ten times the speed a 250 ms poll would be 2.5 s of the module's time.
printf '[record]\npoll = 25ms\ncommit = 1s\n' >"$WORK/kivod.conf"

# scenario NAME SECONDS ENDING...: plays NAME for SECONDS of module time and
# checks the trips' endings, in order.
scenario() {
  local name=$1 seconds=$2
  shift 2
  local want="$*" db="$WORK/$name.db"
  start_kivod "$name" --config "$WORK/kivod.conf" --database "$db"
  within 10 notified "$name" "STATUS=no module" || fail "$name: kivod not ready without a module"
  "$KIVOSIM" --scenario "$SCENARIOS/$name.scenario" --speed 10 >"$WORK/$name-kivosim.log" 2>&1 &
  local sim=$!
  PIDS+=("$sim")
  within 10 notified "$name" "STATUS=module connected" || fail "$name: kivod did not find kivosim"
  within $((seconds / 10 + 20)) sim_past "$seconds" || fail "$name: kivosim did not reach ${seconds} s"
  stop_kivod "$KIVOD_PID"
  [ $STOP_CODE = 0 ] || fail "$name: kivod exited $STOP_CODE"
  "$KIVOSIM" ctl quit >/dev/null 2>&1
  wait "$sim"

  "$KIVOCTL" trips --database "$db" >"$WORK/$name-trips.txt" || fail "$name: kivoctl trips"
  "$KIVOCTL" trips --json --database "$db" >"$WORK/$name-trips.json" || fail "$name: kivoctl trips --json"
  "$KIVOCTL" events --database "$db" >"$WORK/$name-events.txt" || fail "$name: kivoctl events"
  local got
  got=$(sed -n 's/.*"ending":"\([a-z-]*\)".*/\1/p' "$WORK/$name-trips.json" | tr '\n' ' ' | sed 's/ $//')
  [ "$got" = "$want" ] || { cat "$WORK/$name-trips.txt" >&2; fail "$name: trips ended $got, not $want"; }
  # Every ended trip has its trip-end event with the ending.
  for ending in "$@"; do
    [ "$ending" = open ] && continue
    grep -q "trip-end.*$ending" "$WORK/$name-events.txt" ||
      { cat "$WORK/$name-events.txt" >&2; fail "$name: no trip-end $ending event"; }
  done
  grep -q "recorder-stop" "$WORK/$name-events.txt" || fail "$name: no recorder-stop event"
  echo "$name: $got"
}

scenario drive 94 clean
scenario slow-shutdown 60 cut
scenario stop-and-go 90 ignition-back clean
scenario unplugged-trip 70 module-gone clean
scenario long-drive 60 open
cat "$WORK/slow-shutdown-trips.txt"
