#!/usr/bin/env bash
# kivowatch's desktop notifications, with a fake desktop on a private session
# bus (a StatusNotifierItem host, and a notification service that the bus
# starts at the first notification, as desktops install theirs) and the
# module served by kivosim: the notifications name the program's desktop
# entry and icon; nothing for the state found at start-up; the
# module arriving, going and coming back (the return replacing the
# departure); a low battery once, though the input then falls further; the
# state LOW_VIN. (Switching them off: KivoWatchDlgTest.)
source "$(dirname "$0")/../lib.sh"
HERE=$(cd "$(dirname "$0")" && pwd)
KIVOSIM="$BUILD/bin/kivosim"
SOCKET="$XDG_RUNTIME_DIR/kivo/module.sock"

# The private bus with a service folder of its own.
mkdir "$WORK/services"
sed "s|</busconfig>|  <servicedir>$WORK/services</servicedir>\n</busconfig>|" \
  "$HERE/../../support/dbus/session-bus.conf" >"$WORK/bus.conf"
cat >"$WORK/services/org.freedesktop.Notifications.service" <<EOF
[D-BUS Service]
Name=org.freedesktop.Notifications
Exec=/usr/bin/python3 $HERE/fake_desktop.py --no-watcher --notifications --log $WORK/desktop.log
EOF
start_session_bus "$WORK/bus.conf" || fail "no private session bus"
/usr/bin/python3 "$HERE/fake_desktop.py" --log "$WORK/desktop.log" &
PIDS+=($!)

logged() { grep -q "$1" "$WORK/desktop.log" 2>/dev/null; }
times_logged() { grep -c "$1" "$WORK/desktop.log" 2>/dev/null; }
logged_times() { [ "$(times_logged "$1")" -eq "$2" ]; }
ctl() { "$KIVOSIM" ctl --socket "$SOCKET" "$@" >/dev/null || fail "kivosim ctl $*"; }
within 10 logged '^ready' || fail "the fake desktop did not start"

mkdir -p -m 700 "$(dirname "$SOCKET")"
"$KIVOSIM" --socket "$SOCKET" --steady >"$WORK/kivosim.log" 2>&1 &
PIDS+=($!)
within 10 test -S "$SOCKET" || fail "kivosim did not start"
ctl unplug

run_kivowatch() {
  KIVO_DEVICE="socket:$SOCKET" start_kivowatch
  APP_PID=$LAST_PID
  wait_for_window '^Kivo$' 10 >/dev/null || fail "kivowatch did not start"
}

clients() { "$KIVOSIM" ctl --socket "$SOCKET" status | grep -qx "clients=$1"; }
tooltip_is() { [ "$(/usr/bin/python3 "$HERE/sni.py" "$ITEM" tooltip)" = "$1" ]; }

run_kivowatch
# What kivowatch finds at its first watch tick is the start-up state, which
# is never announced: plug the module in only once kivowatch is connected to
# the service and has had that tick, which writes the item's tooltip.
within 10 clients 2 || fail "kivowatch did not connect to kivosim"
within 10 logged '^register ' || fail "the icon did not register as a StatusNotifierItem"
ITEM=$(awk '/^register / { print $2; exit }' "$WORK/desktop.log")
within 10 tooltip_is $'Kivo: No device\nBack end: socket (kivosim, simulated)' ||
  fail "no first watch tick without the module"
ctl plug
within 10 logged '^notify kivowatch|Kivo connected|' ||
  fail "no notification when the module came (the bus starts the service): $(grep -v '^register' "$WORK/desktop.log")"
logged '^icon kivowatch|example\.orvane\.kivowatch$' ||
  fail "the notification names no desktop entry and icon: $(grep '^icon' "$WORK/desktop.log")"
logged 'Kivo disconnected' && fail "the module missing at start-up was notified"
ctl unplug
within 10 logged '^notify kivowatch|Kivo disconnected|The module is no longer connected.|1|1$' ||
  fail "no notification (replacing the first) when the module went away"
ctl plug
within 10 logged_times 'Kivo connected' 2 || fail "no notification when the module came back"

ctl vin 6.8
within 10 logged '^notify kivowatch|Kivo: battery low|Input 6\.[0-9]* V, near the module.s cut-off at 6.50 V (VIN_OFF).|2|' ||
  fail "no battery-low notification: $(tail -n 3 "$WORK/desktop.log")"
ctl vin 6.0
within 10 logged '^notify kivowatch|Kivo: output off, input too low|' || fail "no LOW_VIN notification"
logged_times 'battery low' 1 || fail "the battery-low notification came again within its episode"
shot_screen "$SHOTS/kivowatch-notifications-run.png"
exit 0
