#!/usr/bin/env bash
# The programs under a real window manager (openbox) and a panel with a
# taskbar and a system tray (tint2), on an X server of their own:
# - kivowatch's popup is an undecorated tool window above the others, with
#   no taskbar or pager entry, and takes no focus when it appears;
# - a panel that starts after kivowatch moves the docked popup above it at
#   once, and kivowatch's icon docks into the panel's tray;
# - the dialogs opened from the icon have no taskbar entry and offer no
#   maximise; the hidden main dialog never maps and has no entry either;
# - kivoconf's main window keeps its taskbar entry.
# Screenshots go to <build>/e2e-shots.
source "$(dirname "$0")/../lib.sh"

HERE=$(cd "$(dirname "$0")" && pwd)
KIVOCONF="$BUILD/bin/kivoconf"
SCREEN_W=1024 SCREEN_H=768 PANEL_H=30

Xvfb -displayfd 3 -screen 0 ${SCREEN_W}x${SCREEN_H}x24 -nolisten tcp -noreset 3>"$WORK/display" 2>"$WORK/xvfb.log" &
PIDS+=($!)
display_known() { [ -s "$WORK/display" ]; }
within 10 display_known || fail "the X server did not start"
export DISPLAY=":$(cat "$WORK/display")"
wait_display 10 || fail "the X server does not answer"
convert -size ${SCREEN_W}x${SCREEN_H} xc:'#5b7a99' "$WORK/background.png"
# A plain backdrop for the screenshots (display answers 1 even when it set it).
display -window root "$WORK/background.png" || true

# The window's EWMH state list (or another list property) holds the atom.
has_atom() { xprop -id "$1" "$2" 2>/dev/null | grep -qw "$3"; }
has_state() { has_atom "$1" _NET_WM_STATE "_NET_WM_STATE_$2"; }
managed() { xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | grep -q ' = '; }
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
work_area_bottom() { xprop -root _NET_WORKAREA | awk -F'[=,]' '{ print $3 + $5 }'; }
work_area_is() { [ "$(work_area_bottom)" -eq "$1" ]; }
popup_bottom() {
  eval "$(xdotool getwindowgeometry --shell "$POPUP")"
  echo $((Y + HEIGHT))
}
popup_bottom_is() { [ "$(popup_bottom)" -eq "$1" ]; }
# Gone from openbox's list of the windows it manages, which the taskbar follows.
unlisted() { ! xprop -root _NET_CLIENT_LIST | grep -qw "$(printf '0x%x' "$1")"; }

# A window that has no taskbar button: skipped by taskbars and pagers.
expect_no_entry() {
  has_state "$1" SKIP_TASKBAR && has_state "$1" SKIP_PAGER ||
    fail "$2 has a taskbar or pager entry: $(xprop -id "$1" _NET_WM_STATE)"
}
# A dialog of fixed size: the size hints say so, and the window manager
# offers no maximise.
expect_fixed_size() {
  local hints
  hints=$(xprop -id "$1" WM_NORMAL_HINTS)
  [ "$(echo "$hints" | awk '/minimum size/ { print $5, $7 }')" = "$(echo "$hints" | awk '/maximum size/ { print $5, $7 }')" ] ||
    fail "$2 does not give a fixed size: $hints"
  has_atom "$1" _NET_WM_ALLOWED_ACTIONS _NET_WM_ACTION_MAXIMIZE_HORZ &&
    fail "$2 can be maximised: $(xprop -id "$1" _NET_WM_ALLOWED_ACTIONS)"
  return 0
}

openbox --config-file /etc/xdg/openbox/rc.xml >"$WORK/openbox.log" 2>&1 &
PIDS+=($!)
within 10 wm_running || fail "openbox did not start"

# The tray program starts before the panel, as autostarted programs often do.
KIVO_DEVICE=sim:steady start_kivowatch
KIVOWATCH_PID=$LAST_PID
POPUP=$(wait_for_window '^Kivo$' 10) || fail "kivowatch did not start"
within 5 managed "$POPUP" || fail "openbox did not manage the popup"
has_atom "$POPUP" _NET_WM_WINDOW_TYPE _NET_WM_WINDOW_TYPE_UTILITY || fail "the popup is no tool window"
has_state "$POPUP" ABOVE || fail "the popup does not stay above: $(xprop -id "$POPUP" _NET_WM_STATE)"
expect_no_entry "$POPUP" "the popup"
[ "$(xprop -id "$POPUP" _NET_FRAME_EXTENTS | awk -F' = ' '{ print $2 }')" = "0, 0, 0, 0" ] ||
  fail "the popup is decorated: $(xprop -id "$POPUP" _NET_FRAME_EXTENTS)"
popup_bottom_is $SCREEN_H || fail "the popup is not docked at the screen's bottom ($(popup_bottom))"

# The panel comes late: the docked popup moves above it at once.
tint2 -c "$HERE/tint2rc" >"$WORK/tint2.log" 2>&1 &
PIDS+=($!)
within 10 work_area_is $((SCREEN_H - PANEL_H)) || fail "the panel reserved no room ($(work_area_bottom))"
within 5 popup_bottom_is $((SCREEN_H - PANEL_H)) || fail "the popup stays under the panel ($(popup_bottom))"
within 10 icon_docked || fail "the icon did not dock into the panel's tray"
ICON=$(docked_icon)
# By now openbox has handled everything the popup's appearance caused.
[ "$(xprop -root _NET_ACTIVE_WINDOW | grep -o '0x[0-9a-f]*')" = "$(printf '0x%x' "$POPUP")" ] &&
  fail "the popup took the focus when it appeared"
shot_screen "$SHOTS/wm-popup-above-late-panel.png"

# The dialogs of the icon: owned by the hidden dialog, so no taskbar entry.
point_at_icon
xdotool click --repeat 2 --delay 80 1
props=$(wait_for_window '^Kivo Properties$' 5) || fail "a double click did not open Kivo Properties"
within 5 managed "$props" || fail "openbox did not manage Kivo Properties"
expect_no_entry "$props" "Kivo Properties"
expect_fixed_size "$props" "Kivo Properties"
# Its owner, the hidden main dialog, now has a window too: never shown, no entry.
hidden=$(xprop -id "$props" WM_TRANSIENT_FOR | grep -o '0x[0-9a-f]*$')
[ "$(window_name "$hidden")" = "Kivo Tray" ] || fail "Kivo Properties does not belong to the hidden main dialog"
viewable "$hidden" && fail "the hidden main dialog is shown"
expect_no_entry "$hidden" "the hidden main dialog"
shot_screen "$SHOTS/wm-properties.png"
xdotool windowfocus --sync "$props" key Escape
within 5 no_window '^Kivo Properties$' || fail "Escape did not close Kivo Properties"
within 5 unlisted "$props" || fail "openbox still manages the closed Kivo Properties"

choose_from_menu Down Down Return
appearance=$(wait_for_window '^Appearance$' 5) || fail "the second menu item did not open Appearance"
within 5 managed "$appearance" || fail "openbox did not manage Appearance"
expect_no_entry "$appearance" "Appearance"
expect_fixed_size "$appearance" "Appearance"
xdotool windowfocus --sync "$appearance" key Escape
within 5 no_window '^Appearance$' || fail "Escape did not close Appearance"
within 5 unlisted "$appearance" || fail "openbox still manages the closed Appearance"

# kivoconf's main window keeps its taskbar entry.
KIVO_DEVICE=sim:steady start "$KIVOCONF"
KIVOCONF_PID=$LAST_PID
main=$(wait_for_window '^Kivo ' 10) || fail "no kivoconf window"
within 5 managed "$main" || fail "openbox did not manage kivoconf"
has_state "$main" SKIP_TASKBAR && fail "kivoconf's main window has no taskbar entry"
expect_fixed_size "$main" "kivoconf's main window"
shot_screen "$SHOTS/wm-kivoconf-taskbar.png"
kill "$KIVOCONF_PID"
wait "$KIVOCONF_PID"
within 5 unlisted "$main" || fail "openbox still manages the ended kivoconf's window"

choose_from_menu Down Down Down Down Return
for _ in $(seq 50); do kill -0 "$KIVOWATCH_PID" 2>/dev/null || exit 0; sleep 0.1; done
fail "Exit did not end kivowatch"
