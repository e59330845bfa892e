#!/usr/bin/env bash
# The Debian packages as a user gets them, never installed on this machine:
# unpacked together into a scratch root, their desktop entries, metainfo and
# man pages validate; kivoconf and kivowatch run from there with the home
# folder as their working directory (as a desktop starts them), taking
# libkivo from the unpacked tree as the system's loader would from /usr;
# kivoconf connects to the simulated module, kivowatch docks in trayer and
# its popup shows the shipped skin. Needs an X display (scripts/test runs it
# under Xvfb).
#   tests/package/package.sh FOLDER    (scripts/package's folder)
FOLDER=$(realpath "${1:?package folder}")
source "$(dirname "$0")/../e2e/lib.sh" "$FOLDER/build"
SHOTS=$(cd "$SHOTS" && pwd) # the programs run in the home folder

ROOT="$WORK/root"
for package in libkivo1 libkivo-dev kivo-cli kivod kivo-tools; do
  deb=$(echo "$FOLDER/${package}"_*.deb)
  dpkg-deb -x "$deb" "$ROOT" || fail "cannot unpack $package"
done
export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config" XDG_RUNTIME_DIR="$WORK/run"
mkdir -p "$HOME" "$XDG_CONFIG_HOME"
mkdir -m 0700 "$XDG_RUNTIME_DIR"

# Desktop files, metainfo and man pages.
for entry in "$ROOT"/usr/share/applications/*.desktop "$ROOT"/etc/xdg/autostart/*.desktop; do
  desktop-file-validate "$entry" || fail "desktop entry $entry"
done
ls "$ROOT"/etc/xdg/autostart/*kivowatch.desktop >/dev/null || fail "no autostart entry for kivowatch"
# A removed program is not started at login.
grep -qx 'TryExec=kivowatch' "$ROOT"/etc/xdg/autostart/*kivowatch.desktop || fail "the autostart entry has no TryExec"
# The window class a taskbar ties to an entry.
entry_class() { sed -n 's/^StartupWMClass=//p' "$ROOT/usr/share/applications/example.orvane.$1.desktop"; }
window_class() { xprop -id "$1" WM_CLASS | sed -n 's/.*, "\(.*\)"$/\1/p'; }
for program in kivoconf kivowatch; do
  metainfo="$ROOT/usr/share/metainfo/example.orvane.$program.metainfo.xml"
  appstreamcli validate --no-net "$metainfo" || fail "metainfo of $program"
done
for page in kivoconf.1 kivowatch.1 kivoctl.1 kivosim.1 kivod.8 kivo-device.7; do
  man_file="$ROOT/usr/share/man/man${page##*.}/$page.gz"
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$man_file" 2>&1 >"$WORK/$page.txt") ||
    fail "man page $page"
  [ -z "$warnings" ] || fail "man page $page: $warnings"
  grep -q "KIVO_DEVICE" "$WORK/$page.txt" || fail "man page $page says nothing of KIVO_DEVICE"
done
for page in "$ROOT"/usr/share/man/man*/*.gz; do
  # The README is not installed.
  ! zcat "$page" | grep -qi readme || fail "man page $(basename "$page") refers to the README"
done
# The man pages name no installed file that is not there (read from their
# source, where no path is broken across lines).
for page in "$ROOT"/usr/share/man/man*/*.gz; do
  zcat "$page" | sed 's/\\&//g; s/\\f[A-Z]//g' | grep -o '/usr/share/[A-Za-z0-9_./-]*[A-Za-z0-9_]' | sort -u |
    while read -r path; do
      [ -e "$ROOT$path" ] || fail "$(basename "$page" .gz) names $path, which no package installs"
    done || exit 1
done
for word in KIVO_TRAY Notify '"Notifications"' StatusNotifierItem XEmbed; do
  grep -q "$word" "$WORK/kivowatch.1.txt" || fail "kivowatch(1) says nothing of $word"
done
for size in 16x16 32x32 48x48 256x256 scalable; do
  for program in kivoconf kivowatch; do
    ls "$ROOT/usr/share/icons/hicolor/$size/apps/$program".* >/dev/null || fail "no $size icon for $program"
  done
done

# Installed under /usr, the programs find libkivo where the loader looks by
# itself: they carry no search path of their own.
for program in "$ROOT"/usr/bin/* "$ROOT"/usr/lib/*/libkivo.so.1; do
  ! readelf -d "$program" | grep -E 'RPATH|RUNPATH' || fail "$(basename "$program") carries a library search path"
done
export LD_LIBRARY_PATH="$ROOT/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)"
ldd "$ROOT/usr/bin/kivoconf" | grep -q "libkivo.so.1 => $LD_LIBRARY_PATH/" ||
  fail "kivoconf does not find the packaged libkivo: $(ldd "$ROOT/usr/bin/kivoconf" | grep kivo)"

# kivod's units start the installed program; its user and group come with it.
for unit in "$ROOT"/lib/systemd/system/kivod.service "$ROOT"/usr/lib/systemd/user/kivod.service; do
  grep -qx 'ExecStart=/usr/bin/kivod' "$unit" || fail "$unit does not start /usr/bin/kivod"
done
grep -q '^u kivo ' "$ROOT/usr/lib/sysusers.d/kivo.conf" || fail "no kivo user in sysusers.d"
grep -q 'GROUP="kivo"' "$ROOT/lib/udev/rules.d/71-kivod.rules" || fail "71-kivod.rules gives the kivo group nothing"

cd "$HOME"

# kivod records the simulated module it is asked for, and stops on SIGTERM.
printf '[record]\ncommit = 1s\n' >"$WORK/kivod.conf"
KIVO_DEVICE=sim "$ROOT/usr/bin/kivod" --config "$WORK/kivod.conf" --database "$WORK/history.db" 2>"$WORK/kivod.log" &
KIVOD_PID=$!
stored() { [ "$(sqlite3 "$WORK/history.db" 'SELECT count(*) > 0 FROM samples' 2>/dev/null)" = 1 ]; }
within 10 stored || fail "kivod stored no sample: $(cat "$WORK/kivod.log")"
kill -TERM "$KIVOD_PID"
wait "$KIVOD_PID" || fail "kivod exited $? on SIGTERM: $(cat "$WORK/kivod.log")"

# kivoconf connects to the simulated module it is asked for.
KIVO_DEVICE=sim start "$ROOT/usr/bin/kivoconf"
KIVOCONF_PID=$LAST_PID
id=$(wait_for_window '^Kivo' 10) || fail "no kivoconf window"
wait_for_name "$id" '^Kivo Connected' 10 || fail "kivoconf title: $(window_name "$id")"
[ "$(window_class "$id")" = "$(entry_class kivoconf)" ] ||
  fail "kivoconf's window class $(window_class "$id") is not its entry's StartupWMClass $(entry_class kivoconf)"
shot_window "$id" "$SHOTS/package-kivoconf.png"
kill "$KIVOCONF_PID"

# kivowatch docks in the tray, and its popup shows the shipped skin 0 from the
# installed data folder: the home folder holds no skin.
start_trayer "$WORK/trayer.log"
# Without a compositing manager only a popup at full opacity rests shown.
mkdir -p "$XDG_CONFIG_HOME/Orvane"
printf '[Kivo%%20Tray]\nTransparency=100\n' >"$XDG_CONFIG_HOME/Orvane/kivowatch.conf"
KIVO_DEVICE=sim start "$ROOT/usr/bin/kivowatch"
popup=$(wait_for_window '^Kivo$' 10) || fail "no kivowatch popup"
[ "$(window_class "$popup")" = "$(entry_class kivowatch)" ] ||
  fail "kivowatch's window class $(window_class "$popup") is not its entry's StartupWMClass $(entry_class kivowatch)"
within 10 icon_docked || fail "kivowatch did not dock in trayer"
eval "$(xdotool getwindowgeometry --shell "$popup")"
[ "${WIDTH}x${HEIGHT}" = 256x136 ] || fail "popup of ${WIDTH}x${HEIGHT}, not the shipped skin's 256x136"
shot_screen "$SHOTS/package-kivowatch.png"
convert "$SHOTS/package-kivowatch.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$WORK/popup.png"
skin="$ROOT/usr/share/kivowatch/skin0-docked.bmp"
# Points of the picture where no text is drawn: the header, the input side,
# the footer; the popup shows the picture's colours there.
for point in 100,5 40,60 40,110; do
  shown=$(convert "$WORK/popup.png" -format "%[pixel:p{$point}]" info:)
  shipped=$(convert "$skin" -format "%[pixel:p{$point}]" info:)
  [ "$shown" = "$shipped" ] || fail "popup pixel $point is $shown, the shipped skin has $shipped"
done
