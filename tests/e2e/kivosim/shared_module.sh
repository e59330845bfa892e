#!/usr/bin/env bash
# kivoconf and kivowatch on one kivosim: both find the service by themselves;
# `kivosim ctl unplug` turns kivowatch's icon to not-connected and kivoconf's
# title to "Kivo disconnected", `kivosim ctl plug` brings both back.
# Screenshots go to <build>/e2e-shots.
source "$(dirname "$0")/../lib.sh"

KIVOSIM="$BUILD/bin/kivosim"
unset KIVO_DEVICE

shows_not_connected() { ! shows_connected; }

start "$KIVOSIM" --steady
kivosim_ready "$KIVOSIM" || fail "kivosim does not answer"

start_trayer "$WORK/trayer.log"
start_kivowatch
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
