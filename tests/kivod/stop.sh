#!/usr/bin/env bash
# kivod as a service manager sees it: a refused configuration exits 78 with
# FILE:LINE; SIGTERM stores the last batch and exits 0 within 2 s; a second
# kivod on the same database is refused, and so is a database of a newer
# schema, which stays as it was.
#   tests/kivod/stop.sh BUILD
source "$(dirname "$0")/lib.sh" "$1"
export KIVO_DEVICE=sim
DB="$WORK/history.db"

printf '[record]\ninterval = 1s\npoll = 5s\n' >"$WORK/bad.conf"
"$KIVOD" --config "$WORK/bad.conf" --database "$DB" 2>"$WORK/bad.log"
code=$?
[ $code = 78 ] || fail "a refused configuration exited $code"
grep -qF "$WORK/bad.conf:3: \"5s\" for poll; expected a duration from 20ms to 1000ms" "$WORK/bad.log" ||
  fail "refusal: $(cat "$WORK/bad.log")"
[ ! -e "$DB" ] || fail "a refused configuration created the database"
"$KIVOD" --config "$WORK/none.conf" --database "$DB" 2>/dev/null
code=$?
[ $code = 78 ] || fail "a missing --config file exited $code"
"$KIVOD" --interval 1.5 --database "$DB" 2>"$WORK/interval.log"
code=$?
[ $code = 64 ] || fail "--interval 1.5 exited $code"
grep -qF 'expected a whole number of seconds from 1 to 60, not "1.5"' "$WORK/interval.log" ||
  fail "--interval 1.5: $(cat "$WORK/interval.log")"

# Nothing is committed on its own within 300 s: what the database holds
# after the stop was stored by the stop.
printf '[record]\ncommit = 300s\n' >"$WORK/kivod.conf"
start_kivod first --config "$WORK/kivod.conf" --database "$DB"
first=$KIVOD_PID
within 10 notified first READY=1 || fail "no READY"
# The first poll's tidy-up commits at once: a module found by then has its
# first sample stored already.
within 10 notified first "STATUS=module connected (sim), [01] samples stored in $DB" || fail "no module in the status"

timeout 10 "$KIVOD" --config "$WORK/kivod.conf" --database "$DB" 2>"$WORK/second.log"
code=$?
[ $code = 1 ] || fail "a second kivod on the same database exited $code"
[ -s "$WORK/second.log" ] || fail "a second kivod said nothing"

stop_kivod "$first"
[ $STOP_CODE = 0 ] || fail "SIGTERM: exit code $STOP_CODE"
[ $STOP_MS -le 2000 ] || fail "SIGTERM: stopped after $STOP_MS ms"
notified first STOPPING=1 || fail "no STOPPING"
[ "$(sql "$DB" 'PRAGMA integrity_check')" = ok ] || fail "integrity"
samples=$(sql "$DB" 'SELECT count(*) FROM samples')
[ "$samples" -ge 1 ] || fail "the last batch was not stored: $samples samples"
stops=$(sql "$DB" "SELECT count(*) FROM events WHERE kind = 'recorder-stop'")
[ "$stops" = 1 ] || fail "$stops recorder-stop events"
echo "stopped in $STOP_MS ms with $samples samples stored"

version=$(sql "$DB" 'PRAGMA user_version')
sql "$DB" "PRAGMA user_version = $((version + 1))"
before=$(sha256sum <"$DB")
timeout 10 "$KIVOD" --database "$DB" 2>"$WORK/newer.log"
code=$?
[ $code = 1 ] || fail "a newer schema exited $code"
[ -s "$WORK/newer.log" ] || fail "a newer schema was refused without a word"
[ "$(sha256sum <"$DB")" = "$before" ] || fail "the newer database was changed"
echo "refused: $(cat "$WORK/newer.log")"
