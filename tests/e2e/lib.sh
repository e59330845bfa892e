# Helpers of the real-window tests. Source it; $1 of the test is the build folder.
set -u

BUILD=${1:?build folder}
SHOTS="$BUILD/e2e-shots"
mkdir -p "$SHOTS"
WORK=$(mktemp -d)
PIDS=()

cleanup() {
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  [ -f "$WORK/out.log" ] && sed "s/^/  | /" "$WORK/out.log" >&2
  exit 1
}

# Starts a program in the background; its process id goes to PIDS and $LAST_PID.
start() {
  "$@" >"$WORK/out.log" 2>&1 &
  LAST_PID=$!
  PIDS+=("$LAST_PID")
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

# The pointer over the icon $ICON; a right click there, then the keys that
# choose a menu item (the test says with menu_open when its menu is open).
point_at_icon() {
  eval "$(xdotool getwindowgeometry --shell "$ICON")"
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
}
choose_from_menu() {
  point_at_icon
  xdotool click 3
  within 5 menu_open || fail "no menu after a right click"
  xdotool key "$@"
}
