#!/usr/bin/env bash
# kivod's user and system units as systemd reads them (systemd-analyze
# verify, offline; every complaint fails), and its man page.
#   tests/kivod/units.sh BUILD SOURCE
source "$(dirname "$0")/lib.sh" "$1"
SOURCE=$(realpath "$2")
mkdir -p "$WORK/user" "$WORK/system"
# The installed path does not exist here: the units name the built program.
sed "s|^ExecStart=.*|ExecStart=$KIVOD|" "$BUILD/dist/systemd/kivod.service" >"$WORK/user/kivod.service"
sed "s|^ExecStart=.*|ExecStart=$KIVOD|" "$BUILD/dist/systemd/system/kivod.service" >"$WORK/system/kivod.service"
out=$(systemd-analyze verify --user --man=no "$WORK/user/kivod.service" 2>&1) || fail "user unit: $out"
[ -z "$out" ] || fail "user unit: $out"
out=$(systemd-analyze verify --man=no "$WORK/system/kivod.service" 2>&1) || fail "system unit: $out"
[ -z "$out" ] || fail "system unit: $out"
out=$(scdoc <"$SOURCE/dist/man/kivod.8.scd" 2>&1 >/dev/null) || fail "man page: $out"
echo "units and man page read without complaint"
