#!/usr/bin/env bash
# kivoconf's parameter editor under a window manager (openbox), on an X
# server of its own: the editor opens with the keyboard in its value field,
# and the "Invalid value!" box belongs to the editor, so that after the box
# the focus is back in the editor and typing goes on there. Screenshots go
# to <build>/e2e-shots.
source "$(dirname "$0")/../lib.sh"

KIVOCONF="$BUILD/bin/kivoconf"
# The VOUT_SET row of the simulated module's parameters in the grid.
VOUT_SET_ROW="100 177"

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$WORK/display" 2>"$WORK/xvfb.log" &
PIDS+=($!)
display_known() { [ -s "$WORK/display" ]; }
within 10 display_known || fail "the X server did not start"
export DISPLAY=":$(cat "$WORK/display")"
wait_display 10 || fail "the X server does not answer"
convert -size 1024x768 xc:'#5b7a99' "$WORK/background.png"
display -window root "$WORK/background.png" || true

wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
openbox --config-file /etc/xdg/openbox/rc.xml >"$WORK/openbox.log" 2>&1 &
PIDS+=($!)
within 10 wm_running || fail "openbox did not start"

owner_of() { xprop -id "$1" WM_TRANSIENT_FOR | grep -o '0x[0-9a-f]*$'; }
hex() { printf '0x%x' "$1"; }
# The table is loaded once the VOUT_SET row's name shows.
row_shows() { shot_window "$MAIN" "$WORK/page.png"; less_than "$(darkest "$WORK/page.png" 60x10+30+172)" 0.35; }

cd "$WORK"
KIVO_DEVICE=sim:steady start "$KIVOCONF"
MAIN=$(wait_for_window '^Kivo' 10) || fail "no kivoconf window"
wait_for_name "$MAIN" '^Kivo Connected' 5 || fail "no module: $(window_name "$MAIN")"
within 5 focused "$MAIN" || fail "kivoconf's window did not take the focus"
xdotool mousemove --window "$MAIN" $SETTINGS_BUTTON click 1
within 10 row_shows || fail "the settings page shows no table"

xdotool mousemove --window "$MAIN" $VOUT_SET_ROW click --repeat 2 --delay 60 1
EDITOR=$(wait_for_window '^Kivo Parameter$' 5) || fail "no editor"
within 5 focused "$EDITOR" || fail "the editor did not take the focus"
# Typed straight away, a value the module refuses replaces the shown one.
xdotool type --delay 20 abc
xdotool key Return
BOX=$(wait_for_window '^kivoconf$' 5) || fail "typing and Return in the new editor did not offer a value"
within 5 focused "$BOX" || fail "the box did not take the focus"
[ "$(owner_of "$BOX")" = "$(hex "$EDITOR")" ] ||
  fail "the box belongs to $(owner_of "$BOX") ($(window_name "$(owner_of "$BOX")")), not to the editor $(hex "$EDITOR")"
shot_screen "$SHOTS/editor-invalid-value.png"
xdotool key Return
within 5 no_window '^kivoconf$' || fail "Return did not close the box"
within 5 focused "$EDITOR" || fail "after the box the focus is on $(xdotool getwindowfocus) ($(window_name "$(xdotool getwindowfocus)")), not on the editor"
xdotool key ctrl+a
xdotool type --delay 20 13000
shot_screen "$SHOTS/editor-focus-after-box.png"
xdotool key Return
within 5 no_window '^Kivo Parameter$' || fail "the editor did not take the typed value"
no_window '^kivoconf$' || fail "the editor refused the typed value"
exit 0
