#!/usr/bin/env bash
# kivowatch in a real XEmbed tray (exactly one trayer): started before any
# tray, it runs on and docks its icon once the tray comes; the hidden main
# dialog never maps; hovering fades the popup in and out; the menu opens at
# the cursor (left of it, by the screen's edge), and its items and the double
# click open what they should; a restarted tray gets the icon back; "Exit"
# removes it and ends the program.
# Screenshots go to <build>/e2e-shots.
source "$(dirname "$0")/../lib.sh"

# Every window mapped on the root from now on.
xev -root -event substructure >"$WORK/maps.log" 2>&1 &
PIDS+=($!)

gone() { ! xwininfo -id "$1" >/dev/null 2>&1; }

icon_undocked() { ! viewable "$ICON"; }

opacity_above() { [ "$(opacity "$POPUP")" -gt "$1" ]; }
opacity_is() { [ "$(opacity "$POPUP")" -eq "$1" ]; }

# A new window shows what lay beneath it until it draws itself: true once
# its rectangle on the screen differs from the same one in $WORK/before.png.
drawn() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$1")"
  import -window root -crop "${WIDTH}x$HEIGHT+$X+$Y" +repage "$WORK/now.png"
  convert "$WORK/before.png" -crop "${WIDTH}x$HEIGHT+$X+$Y" +repage "$WORK/then.png"
  [ "$(compare -metric AE "$WORK/then.png" "$WORK/now.png" null: 2>&1)" != 0 ]
}


# True once a window named as the hidden main dialog has been mapped.
hidden_dialog_mapped() {
  local mapped w
  mapped=$(grep -A1 '^MapNotify' "$WORK/maps.log" | grep -o 'window 0x[0-9a-f]*, override' | awk '{ print $2 }' |
    tr -d , | while read -r h; do echo $((h)); done)
  for w in $(xdotool search --name '^Kivo Tray$' 2>/dev/null); do
    echo "$mapped" | grep -qx "$w" && return 0
  done
  return 1
}

KIVO_DEVICE=sim:steady start_kivowatch
APP_PID=$LAST_PID
POPUP=$(wait_for_window '^Kivo$' 10) || fail "kivowatch did not start without a tray"

start_trayer "$WORK/trayer.log"
within 10 icon_docked || fail "the icon did not dock"
ICON=$(docked_icon)
hidden_dialog_mapped && fail "the hidden main dialog was mapped"
within 5 shows_connected || fail "the icon does not show the connected image"
eval "$(xdotool getwindowgeometry --shell "$(wait_for_window '^panel$' 5)")"
import -window root -crop $((WIDTH + 40))x$((HEIGHT + 16))+$((X - 20))+0 "$SHOTS/kivowatch-tray.png"

# Hovering fades the popup in, and it fades back to rest.
resting=$(opacity "$POPUP")
point_at_icon
within 5 opacity_above "$resting" || fail "hovering the icon did not fade the popup in ($(opacity "$POPUP"))"
import -window root "$SHOTS/kivowatch-popup.png"
xdotool mousemove 300 300
within 10 opacity_is "$resting" || fail "the popup did not fade back to rest ($(opacity "$POPUP"))"

# The menu at the cursor; Escape closes it.
point_at_icon
xdotool click 3
within 5 menu_open || fail "no menu after a right click"
MENU=$(menu_window)
eval "$(xdotool getmouselocation --shell)"
cursor_x=$X cursor_y=$Y
eval "$(xdotool getwindowgeometry --shell "$MENU")"
# The tray sits at the screen's right edge, so the menu opens left of the cursor.
[ "$Y" -eq "$cursor_y" ] && [ $((X + WIDTH)) -eq "$cursor_x" ] ||
  fail "menu at ${X},${Y} (${WIDTH}x${HEIGHT}), not left of the cursor ${cursor_x},${cursor_y}"
import -window root -crop $((WIDTH + 40))x$((HEIGHT + 40))+$((X - 20))+0 "$SHOTS/kivowatch-menu.png"
xdotool key Escape
within 5 menu_closed || fail "Escape did not close the menu"

# The first item and the double click open the properties.
choose_from_menu Down Return
props=$(wait_for_window '^Kivo Properties$' 5) || fail "the first menu item did not open Kivo Properties"
xdotool windowfocus --sync "$props" key Escape
within 5 no_window '^Kivo Properties$' || fail "Escape did not close Kivo Properties"

import -window root "$WORK/before.png"
point_at_icon
xdotool click --repeat 2 --delay 80 1
props=$(wait_for_window '^Kivo Properties$' 5) || fail "a double click did not open Kivo Properties"
within 5 drawn "$props" || fail "Kivo Properties did not draw itself"
shot_window "$props" "$SHOTS/kivowatch-properties.png"
# The icon keeps working while a dialog of the menu is open.
point_at_icon
xdotool click 3
within 5 menu_open || fail "no menu from the icon while Kivo Properties is open"
xdotool key Escape
within 5 menu_closed || fail "Escape did not close the menu"
xdotool windowfocus --sync "$props" key Escape
within 5 no_window '^Kivo Properties$' || fail "Escape did not close Kivo Properties"

# The second item is the appearance dialog.
import -window root "$WORK/before.png"
choose_from_menu Down Down Return
appearance=$(wait_for_window '^Appearance$' 5) || fail "the second menu item did not open Appearance"
within 5 drawn "$appearance" || fail "Appearance did not draw itself"
shot_window "$appearance" "$SHOTS/kivowatch-appearance.png"
xdotool windowfocus --sync "$appearance" key Escape
within 5 no_window '^Appearance$' || fail "Escape did not close Appearance"

# A new tray gets the icon back.
kill "$TRAY_PID"
within 5 icon_undocked || fail "the icon stayed shown without a tray"
start_trayer "$WORK/trayer.log"
within 10 icon_docked || fail "the icon did not come back to the restarted tray"
ICON=$(docked_icon)

hidden_dialog_mapped && fail "the hidden main dialog was mapped"

# The last item, past "Notifications" and the separator, ends the program
# and takes the icon away.
choose_from_menu Down Down Down Down Return
within 5 gone "$ICON" || fail "Exit left the icon in the tray"
for _ in $(seq 50); do kill -0 "$APP_PID" 2>/dev/null || exit 0; sleep 0.1; done
fail "Exit did not end kivowatch"
