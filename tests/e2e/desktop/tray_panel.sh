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
cd "$BUILD/share/kivowatch"
KIVO_DEVICE=sim:steady KIVO_TRAY=xembed start "$BUILD/bin/kivowatch"
cd "$WORK"
within 10 icon_docked || fail "the icon did not dock in tint2's tray"
ICON=$(docked_icon)
sleep 0.5 # the icon's first paint after docking
eval "$(xdotool getwindowgeometry --shell "$ICON")"
import -window root "$WORK/screen.png"
import -window root -crop $((WIDTH * 6))x$((HEIGHT + 12))+$((X - WIDTH * 4))+$((Y - 6)) +repage \
  "$WORK/panel.png"
convert "$WORK/panel.png" -scale 400% "$SHOTS/kivowatch-dark-panel.png"

# The panel beside the icon and the icon window's four corners, which the
# picture's rounded tile leaves clear (but for a trace of its edge).
panel=$(pixel $((X - 1)) $((Y + HEIGHT / 2)))
for corner in "0 0" "$((WIDTH - 1)) 0" "0 $((HEIGHT - 1))" "$((WIDTH - 1)) $((HEIGHT - 1))"; do
  set -- $corner
  seen=$(pixel $((X + $1)) $((Y + $2)))
  near "$seen" "$panel" || fail "icon corner +$1+$2 shows ($seen), the panel beside it ($panel)"
done
# And the image itself is there: its centre is not the panel's colour.
near "$(pixel $((X + WIDTH / 2)) $((Y + HEIGHT / 2)))" "$panel" && fail "the icon's image is missing"
exit 0
