#!/usr/bin/env bash
# One kivowatch per user and display, with no session bus: a second start
# hands over to the running one, whose popup fades in, and ends with 0
# without a window of its own; a first one killed outright (no chance to
# tidy up) blocks no later start.
source "$(dirname "$0")/../lib.sh"

KIVOWATCH="$BUILD/bin/kivowatch"

# The popup rests invisible, so a fade shows in its opacity.
mkdir -p "$XDG_CONFIG_HOME/Orvane"
printf '[Kivo%%20Tray]\nAlwaysOnTop=0\n' >"$XDG_CONFIG_HOME/Orvane/kivowatch.conf"

ended() { ! kill -0 "$1" 2>/dev/null; }
popups() { xdotool search --onlyvisible --name '^Kivo$' 2>/dev/null | wc -l; }
opacity_is() { [ "$(opacity "$POPUP")" -eq "$1" ]; }
opacity_above() { [ "$(opacity "$POPUP")" -gt "$1" ]; }

# Starts kivowatch again (with DISPLAY as given) and expects it to hand over:
# it ends with 0 and the running one's popup fades in.
start_again() {
  local pid rc
  within 10 opacity_is 0 || fail "the popup does not rest invisible ($(opacity "$POPUP"))"
  DISPLAY=$1 KIVO_DEVICE=sim:steady "$KIVOWATCH" >"$WORK/again.log" 2>&1 &
  pid=$!
  PIDS+=("$pid")
  within 10 ended "$pid" || fail "a second kivowatch runs beside the first ($(popups) popups)"
  wait "$pid"
  rc=$?
  [ "$rc" -eq 0 ] || fail "the second start ended with $rc: $(cat "$WORK/again.log")"
  within 5 opacity_above 0 || fail "the running kivowatch did not fade its popup in"
  [ "$(popups)" -eq 1 ] || fail "$(popups) popups after a second start"
  ended "$RUNNING" && fail "the running kivowatch ended"
}

cd "$BUILD/share/kivowatch"
KIVO_DEVICE=sim:steady start "$KIVOWATCH"
RUNNING=$LAST_PID
POPUP=$(wait_for_window '^Kivo$' 10) || fail "kivowatch did not start"
start_again "$DISPLAY"

# Killed outright, it leaves its lock and socket files behind.
kill -9 "$RUNNING"
within 5 no_window '^Kivo$' || fail "the killed kivowatch's popup stayed"
KIVO_DEVICE=sim:steady start "$KIVOWATCH"
RUNNING=$LAST_PID
POPUP=$(wait_for_window '^Kivo$' 10) || fail "kivowatch did not start after the first one was killed"
# The same display, named with its screen.
start_again "$DISPLAY.0"
exit 0
