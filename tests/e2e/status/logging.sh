#!/usr/bin/env bash
# The CSV logger of kivoconf in a real window on the simulated module: Start
# and Stop pressed with the pointer, the files checked as they grow. A
# screenshot of the status page while it logs goes to <build>/e2e-shots.
source "$(dirname "$0")/../lib.sh"

KIVOCONF="$BUILD/bin/kivoconf"
HEADER="Sec,DD:HH:MM:SS,VIn,IIn,VOut,IOut,VIgn,Temp,Input1,Input2,Output1,Output2"
NUMBER='-?[0-9]+\.[0-9]{3}'
ROW="^-?[0-9]+,[0-9]{2}:[0-9]{2}:[0-9]{2}:[0-9]{2},($NUMBER,){5}($NUMBER|---),([0-9A-F]{2},){4}\$"

logs() { ls kivolog-*.csv 2>/dev/null; }
lines() { wc -l <"$1"; }

# Waits until the file has at least the given number of lines.
wait_for_lines() {
  local file=$1 count=$2 seconds=$3
  for _ in $(seq $((seconds * 10))); do
    [ -f "$file" ] && [ "$(lines "$file")" -ge "$count" ] && return 0
    sleep 0.1
  done
  return 1
}

# Waits until the number of log files reaches the given count; prints the newest.
wait_for_log() {
  local count=$1
  for _ in $(seq 50); do
    [ "$(logs | wc -l)" -ge "$count" ] && { ls -t kivolog-*.csv | head -n 1; return 0; }
    sleep 0.1
  done
  return 1
}

press_log_button() { xdotool mousemove --window "$id" $LOG_BUTTON click 1; }

# Header, rows of the right shape, Sec rising from 1 or 2.
check_log() {
  local file=$1
  [ "$(head -n 1 "$file")" = "$HEADER" ] || fail "$file: header $(head -n 1 "$file")"
  tail -n +2 "$file" | grep -Evq "$ROW" && fail "$file: malformed row: $(tail -n +2 "$file" | grep -Ev "$ROW" | head -n 1)"
  tail -n +2 "$file" | cut -d, -f1 | awk 'NR == 1 && ($1 < 1 || $1 > 2) { exit 1 } NR > 1 && $1 <= last { exit 1 } { last = $1 }' ||
    fail "$file: seconds do not rise from 1 or 2: $(cut -d, -f1 "$file" | tr '\n' ' ')"
}

cd "$WORK"
KIVO_DEVICE=sim:steady start "$KIVOCONF"
KIVOCONF_PID=$LAST_PID
id=$(wait_for_window '^Kivo' 10) || fail "no kivoconf window"
wait_for_name "$id" '^Kivo Connected' 5 || fail "no module: $(window_name "$id")"

press_log_button
first=$(wait_for_log 1) || fail "Start made no log file"
wait_for_lines "$first" 3 6 || fail "$first: no rows coming: $(cat "$first")"
shot_screen "$SHOTS/kivoconf-status-logging.png"
wait_for_lines "$first" 4 3 || fail "$first: rows stopped coming"
press_log_button
# Stop closes the file, so no row can follow (but one on its way as Stop was
# pressed).
stopped=$(lines "$first")
closed_by_kivoconf() { ! ls -l "/proc/$KIVOCONF_PID/fd" 2>/dev/null | grep -q "/$1\$"; }
within 5 closed_by_kivoconf "$first" || fail "$first: still open after Stop"
[ "$(lines "$first")" -le $((stopped + 1)) ] || fail "$first: rows go on after Stop"
check_log "$first"

press_log_button
second=$(wait_for_log 2) || fail "a second Start made no new file"
[ "$second" != "$first" ] || fail "the second Start reused $first"
wait_for_lines "$second" 3 6 || fail "$second: no rows"

# Escape while logging runs ends the program; the rows stay in the file,
# which ends with a whole row.
kept=$(lines "$second")
xdotool windowfocus --sync "$id" key Escape
for _ in $(seq 50); do kill -0 "$LAST_PID" 2>/dev/null || break; sleep 0.1; done
kill -0 "$LAST_PID" 2>/dev/null && fail "Escape did not end kivoconf"
[ "$(lines "$second")" -ge "$kept" ] || fail "$second lost rows at the end"
[ -z "$(tail -c 1 "$second")" ] || fail "$second ends inside a row: $(tail -n 1 "$second")"
check_log "$second"
[ "$(logs | wc -l)" -eq 2 ] || fail "log files: $(logs)"
exit 0
