#!/usr/bin/env bash
# kivowatch where a StatusNotifierItem host runs (a fake watcher and host on
# a private session bus, beside no XEmbed tray): the icon registers as an
# item with its image and, installed in the icon theme, its name; the same menu
# plus "Notifications", the readings and the back end in its tooltip; Activate
# fades the popup in; the menu's items work, and
# "Notifications" is stored. Screenshots go to <build>/e2e-shots.
source "$(dirname "$0")/../lib.sh"
HERE=$(cd "$(dirname "$0")" && pwd)

start_session_bus "$HERE/../../support/dbus/session-bus.conf" || fail "no private session bus"

/usr/bin/python3 "$HERE/fake_desktop.py" --log "$WORK/desktop.log" --notifications &
PIDS+=($!)
logged() { grep -q "$1" "$WORK/desktop.log" 2>/dev/null; }
within 10 logged '^ready' || fail "the fake desktop did not start"

sni() { /usr/bin/python3 "$HERE/sni.py" "$ITEM" "$@"; }
opacity_above() { [ "$(opacity "$POPUP")" -gt "$1" ]; }
menu_is() { [ "$(sni menu | tr '\n' ' ')" = "$1" ]; }
stored_notify() { grep -q "^Notify=$1" "$XDG_CONFIG_HOME/Orvane/kivowatch.conf" 2>/dev/null; }

# The icon theme as the package installs it.
DESTDIR="$WORK/root" cmake --install "$BUILD" >/dev/null || fail "cannot install"
XDG_DATA_DIRS="$(find "$WORK/root" -type d -path '*/share/icons' -printf '%h\n' | head -n 1):/usr/share"
export XDG_DATA_DIRS

KIVO_DEVICE=sim:steady start_kivowatch
APP_PID=$LAST_PID
POPUP=$(wait_for_window '^Kivo$' 10) || fail "kivowatch did not start"
within 10 logged '^register ' || fail "the icon did not register as a StatusNotifierItem"
ITEM=$(awk '/^register / { print $2; exit }' "$WORK/desktop.log")

# No XEmbed icon window besides the item.
[ "$(xdotool search --class '^kivowatch$' | while read -r w; do xwininfo -id "$w" | grep -q '22 *$' && echo "$w"; done)" = "" ] ||
  fail "an XEmbed icon window exists beside the item"
[ "$(sni icon)" != none ] || fail "the item has no image"
icon_named() { [ "$(sni icon-name)" = "$1" ]; }
within 5 icon_named kivowatch-connected || fail "the item's icon name is '$(sni icon-name)'"

# The menu: the three items in their order, "Notifications" checked before "Exit".
expected="Kivo Properties|-1 Skin|-1 Notifications|1 -|-1 Exit|-1 "
within 5 menu_is "$expected" || fail "menu is '$(sni menu | tr '\n' ' ')', not '$expected'"

# The readings in the tooltip, once the first watch tick ran.
tip_has_readings() { sni tooltip | grep -Eq '^VIn [0-9.]+V  VOut [0-9.]+V$'; }
within 5 tip_has_readings || fail "tooltip without readings: '$(sni tooltip)'"
sni tooltip | sed -n 1p | grep -qx 'Kivo: Automotive' || fail "tooltip does not start with the mode: '$(sni tooltip)'"
# Its last line names the back end: the simulated module shows as one.
sni tooltip | tail -n 1 | grep -qx 'Back end: sim (simulated in the program)' ||
  fail "tooltip does not end with the back end: '$(sni tooltip)'"

# A left click on the icon fades the popup in.
resting=$(opacity "$POPUP")
sni activate
within 5 opacity_above "$resting" || fail "Activate did not fade the popup in"
shot_screen "$SHOTS/kivowatch-sni-popup.png"

# "Notifications" switches off, is stored, and shows unchecked.
sni click Notifications
within 5 stored_notify 0 || fail "Notifications off was not stored"
within 5 menu_is "Kivo Properties|-1 Skin|-1 Notifications|0 -|-1 Exit|-1 " || fail "Notifications still checked"
sni click Notifications
within 5 stored_notify 1 || fail "Notifications on was not stored"

# The first item opens the properties.
sni click "Kivo Properties"
props=$(wait_for_window '^Kivo Properties$' 5) || fail "the menu's first item did not open Kivo Properties"
xdotool windowfocus --sync "$props" key Escape
within 5 no_window '^Kivo Properties$' || fail "Escape did not close Kivo Properties"

sni click Exit
for _ in $(seq 50); do kill -0 "$APP_PID" 2>/dev/null || exit 0; sleep 0.1; done
fail "Exit did not end kivowatch"
