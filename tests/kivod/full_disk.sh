#!/usr/bin/env bash
# A full disk: kivod keeps running, says so once in its log, drops what it
# cannot store, and stores again by itself once there is room. The disk is
# a small tmpfs in a mount namespace of the test's own, so it needs root
# (scripts/test runs as root; elsewhere the test is skipped).
#   tests/kivod/full_disk.sh BUILD
if [ "$(id -u)" != 0 ] || ! unshare --mount true 2>/dev/null; then
  echo "skipped: needs root for a mount namespace"
  exit 77
fi
if [ -z "${KIVOD_FULL_DISK_INSIDE:-}" ]; then
  KIVOD_FULL_DISK_INSIDE=1 exec unshare --mount --propagation private bash "$0" "$@"
fi
source "$(dirname "$0")/lib.sh" "$1"
export KIVO_DEVICE=sim
DISK="$WORK/disk"
mkdir "$DISK"
mount -t tmpfs -o size=2m tmpfs "$DISK" || fail "cannot mount a tmpfs"
trap 'umount "$DISK"; cleanup' EXIT
DB="$DISK/history.db"
printf '[record]\npoll = 50ms\ncommit = 1s\n' >"$WORK/kivod.conf"

start_kivod full --config "$WORK/kivod.conf" --database "$DB"
within 10 notified full "samples stored in" || fail "no status"
within 10 notified full "STATUS=module connected (sim), [1-9][0-9]* samples stored" || fail "nothing stored"
dd if=/dev/zero of="$DISK/filler" bs=4k 2>/dev/null # until the disk is full
within 10 grep -q "cannot store the history: $DB" "$WORK/full.log" || fail "a full disk went unsaid"
within 10 notified full "not storing: " || fail "the status does not say it is not storing"
# Three more commit periods on the full disk: still one line, still running.
sleep 3
kill -0 "$KIVOD_PID" || fail "kivod ended on a full disk"
lines=$(grep -c "cannot store the history" "$WORK/full.log")
[ "$lines" = 1 ] || fail "a full disk said $lines times"
stored=$(grep -o '[0-9]* samples stored' "$WORK/full.notify" | tail -n 1 | cut -d' ' -f1)

rm "$DISK/filler"
within 10 grep -q "storing the history again in $DB" "$WORK/full.log" || fail "no word of storing again"
stop_kivod "$KIVOD_PID"
[ $STOP_CODE = 0 ] || fail "exit code $STOP_CODE"
[ "$(sql "$DB" 'PRAGMA integrity_check')" = ok ] || fail "integrity"
after=$(sql "$DB" 'SELECT count(*) FROM samples')
[ "$after" -gt "$stored" ] || fail "no sample stored after the disk had room again ($after, $stored before)"
gaps=$(sql "$DB" "SELECT count(*) FROM gaps WHERE reason = 'not-written'")
[ "$gaps" -ge 1 ] || fail "the dropped samples left no gap"

# Stopped while the disk is full: the last records are lost, and the exit
# code says so.
start_kivod again --config "$WORK/kivod.conf" --database "$DB"
within 10 notified again READY=1 || fail "no READY on the second start"
dd if=/dev/zero of="$DISK/filler" bs=4k 2>/dev/null
within 10 grep -q "cannot store the history" "$WORK/again.log" || fail "the second full disk went unsaid"
stop_kivod "$KIVOD_PID"
[ $STOP_CODE = 1 ] || fail "stopped on a full disk with exit code $STOP_CODE"
echo "full disk: one line, kept running, $stored samples before, $after after, $gaps gap(s) for what was dropped"
cat "$WORK/full.log"
