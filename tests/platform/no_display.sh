#!/usr/bin/env bash
# Both programs without a display, none set or none answering: one line on
# standard error that says so and exit status 1, for any arguments, where
# the toolkit alone would abort. $1 is the build folder.
set -u
BUILD=${1:?build folder}
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT

# A display number no X server listens on.
unused=4242
while [ -e "/tmp/.X11-unix/X$unused" ]; do unused=$((unused + 1)); done

failed=0
check() {
  local program=$1 display=$2 status lines
  shift 2
  if [ "$display" = none ]; then
    env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM= KIVO_DEVICE=none \
      timeout 20 "$BUILD/bin/$program" "$@" >"$OUT/stdout" 2>"$OUT/stderr"
  else
    env -u WAYLAND_DISPLAY DISPLAY="$display" QT_QPA_PLATFORM= KIVO_DEVICE=none \
      timeout 20 "$BUILD/bin/$program" "$@" >"$OUT/stdout" 2>"$OUT/stderr"
  fi
  status=$?
  lines=$(wc -l <"$OUT/stderr")
  if [ "$status" -ne 1 ] || [ "$lines" -ne 1 ] || ! grep -q "^$program: no display found" "$OUT/stderr" ||
    [ -s "$OUT/stdout" ]; then
    echo "FAIL: $program $* with display $display: exit status $status, $lines lines on stderr:" >&2
    sed 's/^/  | /' "$OUT/stderr" "$OUT/stdout" >&2
    failed=1
  fi
}

for program in kivoconf kivowatch; do
  check "$program" none
  check "$program" none --help
  check "$program" ":$unused"
done
exit $failed
