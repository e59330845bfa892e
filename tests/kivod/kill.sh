#!/usr/bin/env bash
# A power cut at any moment: kivod killed with SIGKILL at random moments,
# twenty times over, leaves a database that passes SQLite's integrity check
# each time and that the next kivod opens and goes on writing.
#   tests/kivod/kill.sh BUILD [ROUNDS]
source "$(dirname "$0")/lib.sh" "$1"
ROUNDS=${2:-20}
export KIVO_DEVICE=sim
DB="$WORK/history.db"
# Commits as often as allowed, and polls fast, so the kills land amid writes.
printf '[record]\npoll = 20ms\ncommit = 1s\n' >"$WORK/kivod.conf"

last=0
for round in $(seq "$ROUNDS"); do
  start_kivod "round$round" --config "$WORK/kivod.conf" --database "$DB"
  within 10 notified "round$round" READY=1 || fail "round $round: no READY"
  # The random moment is the point: anywhere within a commit period and a half.
  sleep "$((RANDOM % 1500 / 1000)).$(printf %03d $((RANDOM % 1000)))"
  kill -9 "$KIVOD_PID"
  wait "$KIVOD_PID" 2>/dev/null
  check=$(sql "$DB" 'PRAGMA integrity_check')
  [ "$check" = ok ] || fail "round $round: integrity check says $check"
  samples=$(sql "$DB" 'SELECT count(*) FROM samples')
  [ "$samples" -ge "$last" ] || fail "round $round: $samples samples, fewer than the $last before"
  last=$samples
done
start_kivod after --config "$WORK/kivod.conf" --database "$DB"
within 10 notified after READY=1 || fail "no READY after the kills"
stop_kivod "$KIVOD_PID"
[ $STOP_CODE = 0 ] || fail "after the kills: exit code $STOP_CODE"
echo "$ROUNDS kills: integrity ok each time, $last samples, kivod starts again"
