#!/usr/bin/env bash
# kivoconf in a real window: title and page buttons without a module and with
# the simulated one; the reduced window and the about box. Screenshots go to
# <build>/e2e-shots.
source "$(dirname "$0")/../lib.sh"

KIVOCONF="$BUILD/bin/kivoconf"
# The text of the "Status" page button, inside its frame.
STATUS_TEXT=100x12+50+104

cd "$WORK"

KIVO_DEVICE=none start "$KIVOCONF"
id=$(wait_for_window '^Kivo' 10) || fail "no kivoconf window"
wait_for_name "$id" '^Kivo disconnected$' 5 || fail "title without a module: $(window_name "$id")"
shot_window "$id" "$SHOTS/kivoconf-disconnected.png"
less_than "$(darkest "$SHOTS/kivoconf-disconnected.png" $STATUS_TEXT)" 0.35 &&
  fail "page buttons look enabled without a module"
kill "$LAST_PID"

KIVO_DEVICE=sim:steady start "$KIVOCONF"
id=$(wait_for_window '^Kivo' 10) || fail "no kivoconf window"
wait_for_name "$id" '^Kivo Connected v1\.2 Mode:Automotive$' 5 || fail "title with a module: $(window_name "$id")"
shot_window "$id" "$SHOTS/kivoconf-status-page.png"
less_than "$(darkest "$SHOTS/kivoconf-status-page.png" $STATUS_TEXT)" 0.35 ||
  fail "page buttons look disabled with a module"
height() { xdotool getwindowgeometry "$id" | awk '/Geometry/ { split($2, s, "x"); print s[2] }'; }
height_is() { [ "$(height)" -eq "$1" ]; }
full=$(height)

xdotool mousemove --window "$id" $MINIMIZE_BUTTON click 1
within 5 height_is $((full - 468)) || fail "Minimize shrank the window from $full to $(height)"
shot_window "$id" "$SHOTS/kivoconf-reduced.png"

# The system menu's last entry opens the about box. Once the menu is up,
# the keys reach it in their order.
xdotool windowfocus --sync "$id" key alt+space
within 5 menu_open kivoconf || fail "alt+space opened no system menu"
xdotool key Up Return
about=$(wait_for_window '^About Kivo$' 5) || fail "no about box"
shot_window "$about" "$SHOTS/kivoconf-about.png"
xdotool key --window "$about" Return
within 5 no_window '^About Kivo$' || fail "the about box stayed open"

# Escape ends the program.
xdotool windowfocus --sync "$id" key Escape
for _ in $(seq 50); do kill -0 "$LAST_PID" 2>/dev/null || exit 0; sleep 0.1; done
fail "Escape did not end kivoconf"
