# Helpers of the real-window tests, on top of the shared scripts/lib/kivo.sh.
# Source it; $1 of the test is the build folder.
set -u
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/kivo.sh"

BUILD=${1:?build folder}
SHOTS="$BUILD/e2e-shots"
mkdir -p "$SHOTS"
scratch_folder

fail() {
  echo "FAIL: $*" >&2
  [ -f "$WORK/out.log" ] && sed "s/^/  | /" "$WORK/out.log" >&2
  exit 1
}

# An X server started without -noreset (as xvfb-run starts it) resets when
# its last client goes, and the reset drops a client that connected in the
# meantime: the previous test's last program leaving as this test's first
# one comes, or a program killed as the next starts. One connection held for
# the test's length keeps the server from resetting. Its answer shows that
# it got through; one dropped by a reset already under way ends, and is made
# again.
hold_display() {
  local pid
  for _ in $(seq 5); do
    : >"$WORK/display-hold"
    xdotool getmouselocation sleep 86400 >"$WORK/display-hold" 2>&1 &
    pid=$!
    for _ in $(seq 50); do
      grep -q '^x:' "$WORK/display-hold" && { PIDS+=("$pid"); return 0; }
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  return 1
}
if [ -n "${DISPLAY:-}" ]; then
  hold_display || { echo "FAIL: no connection to the display $DISPLAY: $(cat "$WORK/display-hold")" >&2; exit 1; }
fi

# Starts a program in the background; its process id goes to PIDS and $LAST_PID.
start() {
  "$@" >"$WORK/out.log" 2>&1 &
  LAST_PID=$!
  PIDS+=("$LAST_PID")
}

# Starts kivowatch as start does, from its data folder (it reads its skins
# from the current folder), and goes on in $WORK.
start_kivowatch() {
  cd "$BUILD/share/kivowatch" || fail "no kivowatch data folder"
  start "$BUILD/bin/kivowatch"
  cd "$WORK" || fail "no work folder"
}

# Prints the id of the first visible window whose name matches the pattern,
# waiting up to the given seconds.
wait_for_window() {
  local pattern=$1 seconds=${2:-10} id
  for _ in $(seq $((seconds * 10))); do
    id=$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null | head -n 1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}

window_name() { xdotool getwindowname "$1"; }

# Waits until the window's name matches the pattern.
wait_for_name() {
  local id=$1 pattern=$2 seconds=${3:-10}
  for _ in $(seq $((seconds * 10))); do
    window_name "$id" | grep -Eq "$pattern" && return 0
    sleep 0.1
  done
  return 1
}

shot_window() { import -window "$1" "$2"; }
shot_screen() { import -window root "$1"; }

# The darkest grey (0 black .. 1 white) inside WxH+X+Y of an image.
darkest() { convert "$1" -crop "$2" +repage -colorspace gray -format '%[fx:minima]' info:; }

# True when the first number is below the second.
less_than() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a < b) }'; }

# Runs the command until it succeeds, at most the given number of seconds.
within() {
  local seconds=$1
  shift
  for _ in $(seq $((seconds * 10))); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# The id of a window's parent (the tray's socket once an icon is embedded).
parent_of() { echo $(( $(xwininfo -children -id "$1" 2>/dev/null | awk '/Parent window id:/ { print $4 }') )); }

# The window's opacity property; a fully opaque window has none.
opacity() {
  xprop -id "$1" _NET_WM_WINDOW_OPACITY | awk -F' = ' 'NF == 2 { print $2; found = 1 } END { if (!found) print 4294967295 }'
}

viewable() { xwininfo -id "$1" 2>/dev/null | grep -q IsViewable; }

# kivowatch's window inside a tray (embedded, shown, not framed by a window
# manager); fails while there is none.
docked_icon() {
  local root w parent
  root=$(( $(xwininfo -root | awk '/Window id:/ { print $4 }') ))
  for w in $(xdotool search --class '^kivowatch$' 2>/dev/null); do
    parent=$(parent_of "$w")
    [ "$parent" -ne "$root" ] && [ "$parent" -ne 0 ] && viewable "$w" &&
      ! xprop -id "$w" _NET_FRAME_EXTENTS 2>/dev/null | grep -q ' = ' && { echo "$w"; return 0; }
  done
  return 1
}
icon_docked() { docked_icon >/dev/null; }

# The red disc of the not-connected image lies in the icon $ICON's lower
# right quarter.
redness() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  import -window root "$WORK/icon.png"
  eval "$(xdotool getwindowgeometry --shell "$ICON")"
  convert "$WORK/icon.png" -crop $((WIDTH / 3))x$((HEIGHT / 3))+$((X + WIDTH / 2))+$((Y + HEIGHT / 2)) +repage \
    -format '%[fx:mean.r - mean.g]' info:
}
shows_connected() { less_than "$(redness)" 0.2; }

# True while the window has the keyboard focus.
focused() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }

no_window() { ! xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }

# A menu: the one window of the program (kivowatch unless named) that
# bypasses the window manager.
menu_window() {
  local w
  for w in $(xdotool search --onlyvisible --class "^${1:-kivowatch}\$" 2>/dev/null); do
    xwininfo -id "$w" | grep -q 'Override Redirect State: yes' && { echo "$w"; return 0; }
  done
  return 1
}
menu_open() { menu_window "$@" >/dev/null; }
menu_closed() { ! menu_window "$@" >/dev/null; }

# The pointer over the icon $ICON, whose place is read each time: a panel
# lays its items out again as windows come and go.
point_at_icon() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$ICON")"
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
}
pointer_on_icon() {
  local X Y WIDTH HEIGHT SCREEN WINDOW px py
  eval "$(xdotool getmouselocation --shell)"
  px=$X py=$Y
  eval "$(xdotool getwindowgeometry --shell "$ICON")"
  [ "$px" -ge "$X" ] && [ "$px" -lt $((X + WIDTH)) ] && [ "$py" -ge "$Y" ] && [ "$py" -lt $((Y + HEIGHT)) ]
}
# Names a window by its class and title, for a failure's message.
window_label() { echo "$1 ($(xprop -id "$1" WM_CLASS WM_NAME 2>/dev/null | sed 's/^[^=]*= //' | tr '\n' ' '))"; }
where_pointer_and_icon() {
  local X Y SCREEN WINDOW focus
  eval "$(xdotool getmouselocation --shell)"
  focus=$(xdotool getwindowfocus 2>/dev/null || echo none)
  echo "pointer $X,$Y over $(window_label "$WINDOW"), icon $(xdotool getwindowgeometry "$ICON" | tr -s ' \n' ' ')," \
    "focus $(window_label "$focus")"
}
# A right click on the icon, then the keys that choose a menu item. The click
# is made again only when the icon had moved away from under the pointer.
choose_from_menu() {
  point_at_icon
  xdotool click 3
  if ! within 5 menu_open; then
    pointer_on_icon && fail "no menu after a right click on the icon (to press $*): $(where_pointer_and_icon)"
    point_at_icon
    xdotool click 3
    within 5 menu_open || fail "no menu after a right click on the icon, which had moved: $(where_pointer_and_icon)"
  fi
  xdotool key "$@"
}
