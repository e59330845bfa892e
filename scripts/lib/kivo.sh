# Shell pieces that scripts/, bench/ and the real-window tests share. Source
# it; it sets no shell options and starts nothing by itself.
KIVO_LIB=$(realpath "${BASH_SOURCE[0]}")

# The main build: the Release build a packager makes, installed under /usr.
KIVO_MAIN_BUILD_ARGS=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DKIVO_BENCH=ON)

# A test script's scratch folder $WORK and the processes it starts, listed
# in $PIDS: both are gone when the script ends.
scratch_folder() {
  WORK=$(mktemp -d)
  PIDS=()
  trap remove_scratch_folder EXIT
}
remove_scratch_folder() {
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$WORK"
}

# Brings the build folder up to date (the given targets, or all), run from
# the source folder. Only a folder not configured yet is configured, as the
# main build: an existing one keeps its build type and options, so nothing
# is built twice.
build_folder() {
  local dir=$1
  shift
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    cmake -S . -B "$dir" "${KIVO_MAIN_BUILD_ARGS[@]}" >/dev/null || return 1
  fi
  cmake --build "$dir" -j "$(nproc)" "$@"
}

# The X server of the real-window runs: a screen larger than any window
# placed on it, no network listener, no reset when its last client goes
# (which would drop a program connecting meanwhile).
XVFB_SERVER_ARGS="-screen 0 1280x1024x24 -nolisten tcp -noreset"

# Waits until the X server on $DISPLAY answers, up to the given seconds (5).
wait_display() {
  for _ in $(seq $((${1:-5} * 10))); do
    xdpyinfo >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}

# Runs the command in an Xvfb session of its own once its display answers;
# returns the command's status.
in_xvfb() {
  xvfb-run -a -s "$XVFB_SERVER_ARGS" \
    bash -c 'source "$1"; shift; wait_display || { echo "Xvfb does not answer" >&2; exit 1; }; exec "$@"' \
    in_xvfb "$KIVO_LIB" "$@"
}

# Waits until the kivosim service answers `kivosim ctl status`, up to five
# seconds. Arguments: the kivosim program, then any ctl options (--socket).
kivosim_ready() {
  local kivosim=$1
  shift
  for _ in $(seq 50); do
    "$kivosim" ctl "$@" status >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}

# Starts a tray (trayer, at the screen's top right) in the background, its
# output to the given file. Its process id goes to $TRAY_PID and to PIDS.
start_trayer() {
  trayer --edge top --align right --widthtype request --height 24 --transparent false >"${1:-/dev/null}" 2>&1 &
  TRAY_PID=$!
  PIDS+=("$TRAY_PID")
}

# Starts a private session bus from the given configuration file and points
# DBUS_SESSION_BUS_ADDRESS at it; its process id goes to PIDS.
start_session_bus() {
  local address="" pid=""
  { read -r address && read -r pid; } < <(dbus-daemon --config-file="$1" --fork --print-address=1 --print-pid=1)
  [ -n "$address" ] && [ -n "$pid" ] || return 1
  export DBUS_SESSION_BUS_ADDRESS=$address
  PIDS+=("$pid")
}

# Places in kivoconf's main window, x and y in the window (no window manager:
# no frame, so client and window coincide). The page buttons; the status
# page's Start/Stop of the "Log" group (the page sits at 12,130 and the
# button at 323,306, 166 x 19, inside it); the settings page's buttons.
STATUS_BUTTON="100 110"
SETTINGS_BUTTON="286 110"
MINIMIZE_BUTTON="470 110"
LOG_BUTTON="418 445"
SYNC_BUTTON="447 155"
EXPORT_BUTTON="447 215"
TO_FILE_BUTTON="447 254"
