#!/usr/bin/env bash
# kivod's hooks on kivosim playing a stop-and-go drive at ten times the
# speed (two ignition cycles, the second trip opened by the ignition coming
# back): a hook that records its environment for each trip-end and RUNNING,
# checked against the events and trips in the database; an ignition-off hook
# that hangs until its time limit, while samples are still stored; a hook on
# entering IGN_OFF_WAIT that fails each time, reported once.
#   tests/kivod/hooks.sh BUILD SOURCE
source "$(dirname "$0")/lib.sh" "$1"
SCENARIOS="$(realpath "$2")/device/sim/scenarios"
unset KIVO_DEVICE # the library finds kivosim's service on its default socket
unset KIVO_TEST_HOME # so the hooks' KIVO_ variables are theirs alone
DB="$WORK/history.db"

cat >"$WORK/record" <<'SCRIPT'
#!/bin/sh
env | grep '^KIVO_' | sort >"$(dirname "$0")/env.$KIVO_EVENT.$KIVO_TIME_MS"
SCRIPT
cat >"$WORK/hang" <<'SCRIPT'
#!/bin/sh
echo $$ >>"$(dirname "$0")/hang.pids"
echo "hangs, detail '$KIVO_DETAIL'"
sleep 300 &
wait
SCRIPT
printf '#!/bin/sh\necho "not today" >&2\nexit 2\n' >"$WORK/fail"
chmod +x "$WORK/record" "$WORK/hang" "$WORK/fail"
cat >"$WORK/kivod.conf" <<CONF
[record]
poll = 25ms
commit = 1s
[hooks]
timeout = 5s
trip-end = $WORK/record
state.RUNNING = "$WORK/record"
ignition-off = $WORK/hang
state.IGN_OFF_WAIT = $WORK/fail
CONF

sim_time() { "$KIVOSIM" ctl status 2>/dev/null | sed -n 's/^time=//p'; }
sim_past() { awk -v t="$(sim_time)" -v end="$1" 'BEGIN { exit !(t != "" && t >= end) }'; }
samples() { sql "$DB" 'SELECT count(*) FROM samples' 2>/dev/null || echo 0; }
more_samples() { [ "$(samples)" -ge "$1" ]; }
# alive PID: there and not a zombie (the state after the name in its stat).
alive() { [ -n "$1" ] && [ "$(sed -n 's/.*) \(.\).*/\1/p' "/proc/$1/stat" 2>/dev/null)" != Z ] && [ -e "/proc/$1" ]; }
logged() { grep -c -- "$1" "$WORK/kivod.log"; }

start_kivod kivod --config "$WORK/kivod.conf" --database "$DB"
within 10 notified kivod "STATUS=no module" || fail "kivod not ready"
"$KIVOSIM" --scenario "$SCENARIOS/stop-and-go.scenario" --speed 10 >"$WORK/kivosim.log" 2>&1 &
PIDS+=($!)
within 10 notified kivod "STATUS=module connected" || fail "kivod did not find kivosim"

# The first ignition-off: its hook hangs, and the recording goes on.
within 20 test -s "$WORK/hang.pids" || fail "no ignition-off hook ran"
hang=$(head -n1 "$WORK/hang.pids")
before=$(samples)
within 10 more_samples $((before + 3)) || fail "no samples stored while the hook hangs ($before)"
alive "$hang" || fail "the hook did not hang while the samples were stored"
within 10 grep -q "ran longer than 5 s and was stopped" "$WORK/kivod.log" || fail "no time-out report"
within 5 eval '! alive "$hang"' || fail "the hung hook is still there"

within 30 sim_past 90 || fail "kivosim did not reach 90 s"
stop_kivod "$KIVOD_PID"
[ $STOP_CODE = 0 ] || fail "kivod exited $STOP_CODE"
[ "$STOP_MS" -lt 3000 ] || fail "kivod took $STOP_MS ms to stop"
"$KIVOSIM" ctl quit >/dev/null 2>&1
for pid in $(cat "$WORK/hang.pids"); do alive "$pid" && fail "hook $pid outlived kivod"; done

# Two runs failed, one report; one time-out report.
runs=$(sql "$DB" "SELECT count(*) FROM events WHERE kind = 'state' AND detail LIKE '% -> IGN_OFF_WAIT'")
[ "$runs" = 2 ] || fail "IGN_OFF_WAIT entered $runs times, not 2"
[ "$(logged "hook state=IGN_OFF_WAIT: not today")" = 2 ] || fail "the failing hook's output not logged twice"
[ "$(logged "failed with exit status 2")" = 1 ] || fail "the failing hook not reported once"
[ "$(logged "ran longer than")" = 1 ] || fail "the time-out not reported once"
grep -q "hook ignition-off: hangs, detail ''" "$WORK/kivod.log" || fail "the hanging hook's output not logged"

# Every recorded environment against the event and the trip in the database.
check_env() { # FILE NAME VALUE
  grep -qx "$2=$3" "$1" || { cat "$1" >&2; fail "$(basename "$1"): $2 is not '$3'"; }
}
milli() { awk -v v="$1" 'BEGIN { if (v == "") print ""; else printf "%.3f", v / 1000 }'; }
iso() { date -u -d "@$(($1 / 1000)).$(printf %03d $(($1 % 1000)))" +%Y-%m-%dT%H:%M:%S.%3NZ; }
STATES=(INIT IDLE IGN_WAIT OUT_ON MOB_ON RUNNING IGN_OFF_WAIT MOB_OFF HARD_OFF_WAIT LOW_VIN DUMB_ON)
count=0
for file in "$WORK"/env.*; do
  [ -e "$file" ] || fail "no environment recorded"
  count=$((count + 1))
  name=${file#"$WORK"/env.}
  kind=${name%.*}
  ms=${name##*.}
  event=${kind%%=*}
  row=$(sql -separator '|' "$DB" "SELECT detail, vin_mv, iin_ma, vout_mv, iout_ma, pout_mw, vign_mv, temp_mc, state, mode
    FROM events WHERE kind = '$event' AND wall_ms = $ms")
  [ -n "$row" ] || fail "$name: no $event event at $ms"
  IFS='|' read -r detail vin iin vout iout pout vign temp state mode <<<"$row"
  check_env "$file" KIVO_EVENT "$kind"
  check_env "$file" KIVO_DETAIL "$detail"
  check_env "$file" KIVO_TIME "$(iso "$ms")"
  check_env "$file" KIVO_TIME_MS "$ms"
  check_env "$file" KIVO_MISSED 0
  check_env "$file" KIVO_VIN "$(milli "$vin")"
  check_env "$file" KIVO_IIN "$(milli "$iin")"
  check_env "$file" KIVO_VOUT "$(milli "$vout")"
  check_env "$file" KIVO_IOUT "$(milli "$iout")"
  check_env "$file" KIVO_POUT "$(milli "$pout")"
  check_env "$file" KIVO_VIGN "$(milli "$vign")"
  check_env "$file" KIVO_TEMP "$(awk -v v="$temp" 'BEGIN { if (v != "") printf "%.1f", v / 1000 }')"
  check_env "$file" KIVO_MODE "$([ "$mode" = 1 ] && echo automotive || echo dumb)"
  check_env "$file" KIVO_STATE "${STATES[$state]}"
  [ "$(grep -c '^KIVO_' "$file")" = 24 ] || fail "$name: not 24 variables"
  if [ "$event" = state ]; then
    check_env "$file" KIVO_STATE RUNNING
    [ "$(grep -c '^KIVO_TRIP_.*=$' "$file")" = 10 ] || fail "$name: a trip's variable not empty"
    continue
  fi
  trip=$(sql -separator '|' "$DB" "SELECT id, start_wall_ms, end_wall_ms, duration_ms, crank_min_vin, average_vin,
    energy_wh, peak_iout, peak_temperature, ending FROM trips WHERE end_wall_ms = $ms")
  [ -n "$trip" ] || fail "$name: no trip ended at $ms"
  IFS='|' read -r id start end duration crank average energy peak hot ending <<<"$trip"
  check_env "$file" KIVO_TRIP_ID "$id"
  check_env "$file" KIVO_TRIP_START "$(iso "$start")"
  check_env "$file" KIVO_TRIP_END "$(iso "$end")"
  check_env "$file" KIVO_TRIP_ENDING "$ending"
  check_env "$file" KIVO_TRIP_DURATION_S "$(awk -v v="$duration" 'BEGIN { printf "%.1f", v / 1000 }')"
  for pair in "KIVO_TRIP_CRANK_MIN_V $crank" "KIVO_TRIP_AVERAGE_V $average" "KIVO_TRIP_ENERGY_WH $energy" \
    "KIVO_TRIP_PEAK_IOUT $peak"; do
    set -- $pair
    if [ -z "$2" ]; then
      check_env "$file" "$1" ""
      continue
    fi
    awk -v want="$2" -v got="$(sed -n "s/^$1=//p" "$file")" \
      'BEGIN { d = want - got; exit !(got != "" && d < 0.0006 && d > -0.0006) }' || fail "$name: $1 is not $2"
  done
  echo "$ending" >>"$WORK/endings"
done
[ "$(tr '\n' ' ' <"$WORK/endings")" = "ignition-back clean " ] || fail "trip-ends: $(cat "$WORK/endings")"
# The first RUNNING may come before kivod finds kivosim.
want=$(sql "$DB" "SELECT count(*) FROM events WHERE kind = 'trip-end' OR (kind = 'state' AND detail LIKE '% -> RUNNING')")
[ "$count" = "$want" ] && [ "$count" -ge 3 ] || fail "$count environments recorded for $want events"

echo "--- kivod's hook lines"
grep "hook " "$WORK/kivod.log"
echo "--- the environment of the last trip-end"
cat "$(ls "$WORK"/env.trip-end.* | tail -n1)"
