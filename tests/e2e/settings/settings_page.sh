#!/usr/bin/env bash
# The settings page in a real window on the simulated module: the table, the
# three editor layouts, an edit, the sync with its moving progress bar, the
# copy to the settings file and the CSV export. Screenshots go to
# <build>/e2e-shots.
source "$(dirname "$0")/../lib.sh"

KIVOCONF="$BUILD/bin/kivoconf"
SETTINGS_INI="$XDG_CONFIG_HOME/kivo/settings.ini"

# Places in the main window (no window manager: no frame, client = window);
# its buttons are in scripts/lib/kivo.sh.
MARKER=12x15+344+148
NAME_COLUMN=150x260+26+155
# The grid's black frame: its left edge and its top edge. The page stands at
# (12, 130) in the window, the grid at (11, 8) on the page.
GRID_LEFT_EDGE="23 200"
GRID_TOP_EDGE="100 138"
# The progress bar's inside: its left and right ends.
BAR_LEFT="350 333"
BAR_RIGHT="545 333"
# Grid rows of the simulated module's parameters, one every 15 pixels.
row_y() { echo $((162 + 15 * $1)); }
ROW_VOUT_SET=1
ROW_IOUT_LIMIT=2
ROW_CONFIG1=15
# The editor's value field and OK button, and a pixel of the highlight
# frame that OK has as the default button.
EDITOR_VALUE="300 22"
EDITOR_OK="102 214"
EDITOR_OK_FRAME="12 204"

# Colour of one pixel of an image, as srgb(r,g,b).
pixel() { convert "$1" -format "%[pixel:p{$2,$3}]" info: | sed 's/srgba\?(\([0-9]*,[0-9]*,[0-9]*\).*/\1/'; }
is_dark() { pixel "$1" $2 $3 | awk -F, '{ exit !($1 < 80 && $2 < 80 && $3 < 80) }'; }
# True when the pixel is dark and the one before it (left or above) is not.
edge_at() {
  local image=$1 x=$2 y=$3 dx=$4 dy=$5
  is_dark "$image" "$x" "$y" && ! is_dark "$image" $((x - dx)) $((y - dy))
}
# True when the pixel is in the highlight blue of a progress bar's fill.
is_fill() { pixel "$1" $2 $3 | awk -F, '{ exit !($3 > 150 && $1 < 120) }'; }
# True when the pixel is bluish, as a focus or default button frame.
is_bluish() { pixel "$1" $2 $3 | awk -F, '{ exit !($3 > $1 + 50) }'; }
marker_shows() { shot_window "$MAIN" "$WORK/marker.png"; less_than "$(darkest "$WORK/marker.png" $MARKER)" 0.35; }

click_at() { xdotool mousemove --window "$MAIN" $1 click 1; }
double_click_row() { xdotool mousemove --window "$MAIN" 100 "$(row_y "$1")" click --repeat 2 --delay 60 1; }

# Waits until the progress bar shows a finished, successful transfer.
wait_for_full_bar() {
  for _ in $(seq 100); do
    shot_window "$MAIN" "$WORK/bar.png"
    is_fill "$WORK/bar.png" $BAR_RIGHT && return 0
    sleep 0.1
  done
  return 1
}

# A new window shows what lay beneath it until it draws itself, so the
# editor is ready for keys and a picture once it has the focus and its OK
# button shows.
editor_drawn() { shot_window "$EDITOR" "$WORK/editor.png"; is_bluish "$WORK/editor.png" $EDITOR_OK_FRAME; }
open_editor() {
  double_click_row "$1"
  EDITOR=$(wait_for_window '^Kivo Parameter$' 5) || fail "no editor for row $1"
  within 5 focused "$EDITOR" || fail "the editor for row $1 did not take the focus"
  within 5 editor_drawn || fail "the editor for row $1 did not draw its OK button"
}

# Waits for the editor to close and gives the main window the focus back,
# as a window manager would.
close_editor() {
  for _ in $(seq 50); do
    if ! xdotool search --onlyvisible --name '^Kivo Parameter$' >/dev/null; then
      xdotool windowfocus --sync "$MAIN"
      return 0
    fi
    sleep 0.1
  done
  fail "the editor stayed open"
}

# The program's current folder, where the export goes; scratch pictures stay apart.
mkdir "$WORK/current" && cd "$WORK/current" || fail "no working folder"
KIVO_DEVICE=sim:steady start "$KIVOCONF"
MAIN=$(wait_for_window '^Kivo' 10) || fail "no kivoconf window"
wait_for_name "$MAIN" '^Kivo Connected' 5 || fail "no module: $(window_name "$MAIN")"

# Entering the page loads the table from the module.
click_at "$SETTINGS_BUTTON"
wait_for_full_bar || fail "the load on entering the page did not end in success"
shot_window "$MAIN" "$SHOTS/settings-page.png"
less_than "$(darkest "$SHOTS/settings-page.png" $NAME_COLUMN)" 0.35 || fail "no parameter names in the grid"
# The clicks below hit a page a few pixels off all the same; its frame does not.
edge_at "$SHOTS/settings-page.png" $GRID_LEFT_EDGE 1 0 || fail "the grid's left edge is not at x 23"
edge_at "$SHOTS/settings-page.png" $GRID_TOP_EDGE 0 1 || fail "the grid's top edge is not at y 138"

# The three editors.
open_editor $ROW_IOUT_LIMIT
shot_screen "$SHOTS/settings-editor-choice.png"
xdotool key Escape
close_editor
open_editor $ROW_CONFIG1
shot_screen "$SHOTS/settings-editor-bits.png"
xdotool key Escape
close_editor
open_editor $ROW_VOUT_SET
shot_screen "$SHOTS/settings-editor-plain.png"
xdotool mousemove --window "$EDITOR" $EDITOR_VALUE click --repeat 3 --delay 50 1
xdotool type --delay 20 13000
xdotool mousemove --window "$EDITOR" $EDITOR_OK click 1
close_editor

# The accepted edit shows the blinking "!".
within 5 marker_shows || fail "no unsynced marker after the edit"

# Sync: the bar moves while the transfer blocks the program.
bar_moving() {
  shot_window "$MAIN" "$WORK/sync.png"
  is_fill "$WORK/sync.png" $BAR_LEFT && ! is_fill "$WORK/sync.png" $BAR_RIGHT
}
click_at "$SYNC_BUTTON"
within 5 bar_moving || fail "no partly filled progress bar during the sync"
cp "$WORK/sync.png" "$SHOTS/settings-transfer.png"
wait_for_full_bar || fail "the sync did not end in success"
# The marker blinks at each poll (4 a second) while edits are unsynced: seen
# in none of pictures taken over two seconds after the sync, it is off.
for _ in $(seq 20); do
  marker_shows && fail "the marker still shows after the sync"
  sleep 0.1
done

# The module now holds the edit: copy its parameters to the settings file.
click_at "$TO_FILE_BUTTON"
within 10 grep -q '^VOUT_SET=13000' "$SETTINGS_INI" 2>/dev/null || fail "settings.ini lacks the edited value"

# Export under the offered name in the current folder.
click_at "$EXPORT_BUTTON"
save=$(wait_for_window '^Save As$' 5) || fail "no save-file dialog"
within 5 focused "$save" || fail "the save-file dialog did not take the focus"
shot_screen "$SHOTS/settings-export-dialog.png"
# The toolkit's file dialog acts on keys only once its name field has the
# focus inside it, which may come a moment after the window has the display's
# focus: Return, to that dialog alone, again after a second until it has gone.
return_closes_save() {
  no_window '^Save As$' && return 0
  xdotool windowfocus --sync "$save" key Return 2>/dev/null
  within 1 no_window '^Save As$'
}
within 10 return_closes_save || fail "Return did not close the save-file dialog"
# Written under another name and renamed: whole once it is there.
within 10 test -s settings.csv || fail "no settings.csv"
grep -q $'^\[1\],VOUT_SET,13000,mV\r$' settings.csv || fail "settings.csv: $(head -3 settings.csv)"
[ "$(grep -c $'\r$' settings.csv)" -eq "$(wc -l <settings.csv)" ] || fail "settings.csv lines lack CR LF"
ls -A | grep -qv '^settings.csv$' && fail "files left beside the export: $(ls -A)"
exit 0
