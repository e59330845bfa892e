#!/usr/bin/env bash
# kivod's status line counts what the minute's roll-up stored too: with
# commits 300 s apart, the roll-up a minute in stores the batch, and the
# status must say so then rather than after the next commit.
#   tests/kivod/status.sh BUILD
source "$(dirname "$0")/lib.sh" "$1"
export KIVO_DEVICE=sim
printf '[record]\ncommit = 300s\n' >"$WORK/kivod.conf"
start_kivod status --config "$WORK/kivod.conf" --database "$WORK/history.db"
within 10 notified status READY=1 || fail "no READY"
# The start's roll-up stores the first sample; the next, a minute on, some sixty.
within 80 notified status "STATUS=module connected (sim), \([3-9][0-9]\|[1-9][0-9][0-9]\) samples stored" ||
  fail "the status counted nothing stored after the minute's roll-up: $(tail -n 1 "$WORK/status.notify")"
stop_kivod "$KIVOD_PID"
[ $STOP_CODE = 0 ] || fail "exit code $STOP_CODE"
echo "$(grep -o '[0-9]* samples stored' "$WORK/status.notify" | tail -n 1) after the first roll-up"
