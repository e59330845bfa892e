#!/bin/busybox sh
# /init of the test's virtual machine: a real kernel whose uhid driver turns
# kivosim --uhid into a USB HID device with a /dev/hidrawN. Each check prints
# "VM-CHECK ok NAME" or "VM-CHECK fail NAME: why"; "VM-END" says all ran.
# Every wait and every program run is bounded, and the machine powers off at
# the end (a kernel panic reboots it, which ends qemu too).
/bin/busybox mkdir -p /proc /sys /dev /tmp /run
/bin/busybox --install -s /bin
export PATH=/bin:/kivo/bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
mount -t tmpfs tmpfs /tmp
mount -t tmpfs tmpfs /run
. /kivo/environment
export XDG_RUNTIME_DIR=/run HOME=/tmp XDG_CONFIG_HOME=/tmp/config KIVO_TEST_HOME=/tmp
unset KIVO_DEVICE
mkdir -p /tmp/config

ok() { echo "VM-CHECK ok $1"; }
fail() { echo "VM-CHECK fail $1: $2"; }

# Hundredths of a second since boot.
now() {
  read -r up _ </proc/uptime
  echo $((${up%.*} * 100 + 1${up#*.} - 100))
}

# Hundredths as seconds: 5 -> 0.05.
seconds() { printf '%d.%02d' $(($1 / 100)) $(($1 % 100)); }

# within CENTISECONDS COMMAND...: runs the command every 50 ms until it
# succeeds; false once the time is up.
within() {
  local deadline=$(($(now) + $1))
  shift
  until "$@"; do
    [ "$(now)" -ge "$deadline" ] && return 1
    sleep 0.05
  done
}

# The status fields that tell which module answered, from kivoctl's JSON.
brief() {
  local fields
  fields=$(echo "$1" | grep -o '"\(connection\|backend\|mode\|vin\)":[^,]*' | tr '\n' ' ')
  echo "${fields:-$1}"
}

hidraw_present() { ls /dev/hidraw* >/dev/null 2>&1; }
last_watch_line() { tail -n 1 /tmp/watch.log 2>/dev/null; }
watch_says() { last_watch_line | grep -q "$1"; }
watch_connected_usb() { watch_says '"connection":"connected"' && watch_says '"backend":"usb"'; }

echo "VM-INFO /init started at $(seconds "$(now)") s since boot"

# Without /dev/uhid, kivosim --uhid refuses and names what is missing.
out=$(timeout 10 kivosim --uhid --steady --socket /tmp/refused.sock 2>&1)
rc=$?
if [ $rc -ne 0 ] && echo "$out" | grep -q /dev/uhid; then
  ok uhid_missing_refused
else
  fail uhid_missing_refused "exit $rc, said: $out"
fi

# In the order the host checked against their dependencies.
for module in $MODULES; do
  insmod "/kivo/modules/$module.ko" || fail modules "insmod $module.ko failed"
done
if [ -c /dev/uhid ]; then ok modules; else fail modules "no /dev/uhid after loading the modules"; fi

# The library's contract, its module behind the usb back end's hidraw code,
# against a real kernel in which no module is plugged in yet.
if [ -x /kivo/bin/device_contract ]; then
  start=$(now)
  if KIVO_DEVICE=usb KIVO_TEST_HIDRAW_LOOPBACK=1 timeout 300 device_contract >/tmp/contract.log 2>&1; then
    ok "contract ($(seconds $(($(now) - start))) s)"
  else
    grep -E -A2 '^(FAIL!|QFATAL)' /tmp/contract.log | head -n 20
    fail contract "$(grep -E '^Totals' /tmp/contract.log || tail -n 1 /tmp/contract.log)"
  fi
fi

# The service listens away from the default socket, so that with
# KIVO_DEVICE unset the library has no simulator service to fall back on:
# whatever module it finds came through the kernel.
SOCKET=/run/kivosim-ctl.sock
kivosim --uhid --steady --socket "$SOCKET" >/tmp/kivosim.log 2>&1 &
if within 1000 hidraw_present; then
  ok hidraw_node
else
  fail hidraw_node "no /dev/hidraw* within 10 s; kivosim said: $(cat /tmp/kivosim.log)"
fi

# KIVO_DEVICE is unset: the library finds the module plugged in over USB.
out=$(timeout 20 kivoctl status --json 2>&1)
rc=$?
if [ $rc -eq 0 ] && echo "$out" | grep -q '"backend":"usb"' && echo "$out" | grep -q '"connection":"connected"' &&
  echo "$out" | grep -q '"mode":"automotive"' && echo "$out" | grep -q '"vin":13\.[789][0-9]*[,}]'; then
  ok status_over_usb
else
  fail status_over_usb "exit $rc: $(brief "$out")"
fi

out=$(timeout 20 kivoctl get VOUT_SET 2>&1)
rc=$?
if [ $rc -eq 0 ] && echo "$out" | grep -qx "[0-9][0-9]*"; then ok get; else fail get "exit $rc: $out"; fi
new=13000
[ "$out" = 13000 ] && new=13500

out=$(timeout 30 kivoctl set "VOUT_SET=$new" --sync 2>&1)
rc=$?
read_back=$(timeout 20 kivoctl get VOUT_SET 2>&1)
if [ $rc -eq 0 ] && [ "$read_back" = "$new" ]; then
  ok set_sync_then_get
else
  fail set_sync_then_get "set exit $rc ($out), then get said: $read_back"
fi

# The module's parameters read back whole, into the settings file.
out=$(timeout 30 kivoctl save-file 2>&1)
rc=$?
if [ $rc -eq 0 ] && grep -qx "VOUT_SET=$new" /tmp/config/kivo/settings.ini 2>/dev/null; then
  ok save_file
else
  fail save_file "exit $rc: $out; file: $(grep VOUT_SET /tmp/config/kivo/settings.ini 2>&1)"
fi

# One kivoctl follows the module ten times a second while it is unplugged
# and plugged in again.
kivoctl status --watch 0.1 --json >/tmp/watch.log 2>&1 &
watcher=$!
if within 1000 watch_connected_usb; then
  # Timed from the service's answer: the start of kivosim ctl is no part of it.
  kivosim ctl --socket "$SOCKET" unplug >/dev/null || fail unplug "kivosim ctl unplug failed"
  start=$(now)
  if within 300 watch_says '"connection":"no module"'; then
    took=$(($(now) - start))
    if [ $took -le 100 ]; then
      ok "unplug (no module after $(seconds $took) s)"
    else
      fail unplug "no module only after $(seconds $took) s"
    fi
  else
    fail unplug "still a module 3 s after unplugging: $(brief "$(last_watch_line)")"
  fi
  hidraw_present && fail unplug "/dev/hidraw* still there"

  kivosim ctl --socket "$SOCKET" plug >/dev/null || fail plug "kivosim ctl plug failed"
  start=$(now)
  if within 400 watch_connected_usb; then
    took=$(($(now) - start))
    if [ $took -le 200 ]; then
      ok "plug (back after $(seconds $took) s)"
    else
      fail plug "back only after $(seconds $took) s"
    fi
  else
    fail plug "no module 4 s after plugging in: $(brief "$(last_watch_line)")"
  fi
else
  fail unplug "kivoctl status --watch saw no module over USB: $(brief "$(last_watch_line)")"
fi
kill $watcher 2>/dev/null
timeout 5 kivosim ctl --socket "$SOCKET" quit >/dev/null || fail quit "kivosim ctl quit failed"

echo "VM-END at $(seconds "$(now)") s since boot"
poweroff -f
