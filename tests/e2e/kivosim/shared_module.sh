#!/usr/bin/env bash
# kivoconf and kivowatch on one kivosim: both find the service by themselves;
# `kivosim ctl unplug` turns kivowatch's icon to not-connected and kivoconf's
# title to "Kivo disconnected", `kivosim ctl plug` brings both back.
# Screenshots go to <build>/e2e-shots.
source "$(dirname "$0")/../lib.sh"

KIVOSIM="$BUILD/bin/kivosim"
unset KIVO_DEVICE

# The red disc of the not-connected image lies in the icon's lower right quarter.
redness() {
  import -window root "$WORK/icon.png"
  eval "$(xdotool getwindowgeometry --shell "$ICON")"
  convert "$WORK/icon.png" -crop $((WIDTH / 3))x$((HEIGHT / 3))+$((X + WIDTH / 2))+$((Y + HEIGHT / 2)) +repage \
    -format '%[fx:mean.r - mean.g]' info:
}
shows_connected() { less_than "$(redness)" 0.2; }
shows_not_connected() { ! shows_connected; }
service_answers() { "$KIVOSIM" ctl status >/dev/null 2>&1; }

start "$KIVOSIM" --steady
within 5 service_answers || fail "kivosim does not answer"

trayer --edge top --align right --widthtype request --height 24 --transparent false >"$WORK/trayer.log" 2>&1 &
PIDS+=($!)
cd "$BUILD/share/kivowatch"
start "$BUILD/bin/kivowatch"
cd "$WORK"
start "$BUILD/bin/kivoconf"

CONF=$(wait_for_window '^Kivo ' 10) || fail "kivoconf did not start"
wait_for_name "$CONF" '^Kivo Connected v1\.2 Mode:Automotive$' 10 || fail "kivoconf title: $(window_name "$CONF")"
within 10 docked_icon >/dev/null || fail "the icon did not dock"
ICON=$(docked_icon)
within 5 shows_connected || fail "the icon does not show the connected image"
[ "$("$KIVOSIM" ctl status | grep '^clients=')" = "clients=3" ] || fail "not both programs on the service"

"$KIVOSIM" ctl unplug || fail "ctl unplug"
wait_for_name "$CONF" '^Kivo disconnected$' 5 || fail "kivoconf title after unplug: $(window_name "$CONF")"
within 5 shows_not_connected || fail "the icon still shows connected after unplug"
shot_screen "$SHOTS/kivosim-unplugged.png"

"$KIVOSIM" ctl plug || fail "ctl plug"
wait_for_name "$CONF" '^Kivo Connected v1\.2 Mode:Automotive$' 5 || fail "kivoconf title after plug: $(window_name "$CONF")"
within 5 shows_connected || fail "the icon does not show connected after plug"
shot_screen "$SHOTS/kivosim-plugged.png"

"$KIVOSIM" ctl quit || fail "ctl quit"
echo "PASS"
