#!/usr/bin/env bash
# kivowatch's icon on a dark panel (tint2 with its shipped settings: a
# translucent black panel, a tray without a visual of its own): the icon
# takes the panel's background, so the pixels around its image show the
# panel's colour, not a grey square. Screenshot: <build>/e2e-shots.
source "$(dirname "$0")/../lib.sh"

# The colour of one screen pixel as "r g b" (0 to 255).
pixel() { convert "$WORK/screen.png" -crop "1x1+$1+$2" +repage -depth 8 -format '%[fx:int(255*r)] %[fx:int(255*g)] %[fx:int(255*b)]' info:; }
near() { awk -v a="$1" -v b="$2" 'BEGIN { split(a, x, " "); split(b, y, " ");
  for (i = 1; i <= 3; i++) { d = x[i] - y[i]; if (d < -24 || d > 24) exit 1 } }'; }

# Without a settings file of the user's: tint2's shipped one.
tint2 -c /etc/xdg/tint2/tint2rc >"$WORK/tint2.log" 2>&1 &
PIDS+=($!)
KIVO_DEVICE=sim:steady KIVO_TRAY=xembed start_kivowatch
within 10 icon_docked || fail "the icon did not dock in tint2's tray"
ICON=$(docked_icon)

# The panel beside the icon and the icon window's four corners, which the
# picture's rounded tile leaves clear (but for a trace of its edge); the
# image itself at the centre. Until the icon's first paint after docking
# the tray shows the panel there, or a background taken before the icon
# had its place: the look is awaited, and what was last seen is reported.
looks_right() {
  local corner seen panel
  eval "$(xdotool getwindowgeometry --shell "$ICON")"
  import -window root "$WORK/screen.png"
  panel=$(pixel $((X - 1)) $((Y + HEIGHT / 2)))
  seen=$(pixel $((X + WIDTH / 2)) $((Y + HEIGHT / 2)))
  near "$seen" "$panel" && { LOOK="the icon's image is missing: its centre shows the panel ($panel)"; return 1; }
  for corner in "0 0" "$((WIDTH - 1)) 0" "0 $((HEIGHT - 1))" "$((WIDTH - 1)) $((HEIGHT - 1))"; do
    set -- $corner
    seen=$(pixel $((X + $1)) $((Y + $2)))
    near "$seen" "$panel" || { LOOK="icon corner +$1+$2 shows ($seen), the panel beside it ($panel)"; return 1; }
  done
}
within 10 looks_right || fail "$LOOK"
convert "$WORK/screen.png" -crop $((WIDTH * 6))x$((HEIGHT + 12))+$((X - WIDTH * 4))+$((Y - 6)) +repage \
  -scale 400% "$SHOTS/kivowatch-dark-panel.png"
exit 0
