#!/usr/bin/env bash
# The packages installed as apt installs them, in a minimal Debian root
# (debootstrap --variant=minbase, no Qt, no X): the headless pair pulls no
# graphical library and its programs run; then all four install and
# kivoconf opens its window. Removing and purging each time leaves the root
# as it was. Needs root (chroot, mounts), an X display (scripts/test runs it
# under Xvfb) and the network the first time.
#   tests/package/scratch-root.sh [--prepare] FOLDER    (scripts/package's folder)
# --prepare only makes the stored root, so that scripts/test can download
# it while the packages build.
# The finished root is kept as FOLDER/scratch-root/bookworm-minbase.tar and
# the downloaded packages in FOLDER/scratch-root/archives/, so a rerun
# downloads only the package lists' changes.
set -uo pipefail
PREPARE=false
[ "${1:-}" = --prepare ] && PREPARE=true && shift
FOLDER=$(realpath "${1:?package folder}")
CACHE="$FOLDER/scratch-root"
SUITE=bookworm
MIRROR=http://deb.debian.org/debian
WORK=$(mktemp -d)
ROOT="$WORK/root"
MOUNTS=()
BOOTSTRAP=""

cleanup() {
  local i
  # An interrupted run stops its debootstrap rather than leave it running.
  [ -z "$BOOTSTRAP" ] || { kill "$BOOTSTRAP" 2>/dev/null; wait "$BOOTSTRAP"; }
  for ((i = ${#MOUNTS[@]} - 1; i >= 0; i--)); do umount -l "${MOUNTS[i]}"; done
  rm -rf --one-file-system "$WORK"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

[ "$(id -u)" -eq 0 ] || fail "needs root for chroot and mounts"

mkdir -p "$CACHE/archives/partial"
if [ ! -f "$CACHE/$SUITE-minbase.tar" ]; then
  echo "making the $SUITE minbase root (once)"
  # In the background, so that a signal reaches the traps at once.
  timeout 900 debootstrap --variant=minbase "$SUITE" "$ROOT" "$MIRROR" >"$WORK/debootstrap.log" 2>&1 &
  BOOTSTRAP=$!
  wait "$BOOTSTRAP" || { tail -n 20 "$WORK/debootstrap.log" >&2; fail "debootstrap"; }
  BOOTSTRAP=""
  rm -f "$ROOT"/var/cache/apt/archives/*.deb
  tar -C "$ROOT" -cf "$CACHE/$SUITE-minbase.tar.part" . && mv "$CACHE/$SUITE-minbase.tar.part" "$CACHE/$SUITE-minbase.tar" ||
    fail "cannot store the root"
fi
$PREPARE && exit 0
[ -n "${DISPLAY:-}" ] || fail "needs an X display"
debs=("$FOLDER"/*.deb)
[ -f "${debs[0]}" ] || fail "no packages in $FOLDER"
rm -rf --one-file-system "$ROOT"
mkdir "$ROOT" && tar -C "$ROOT" -xf "$CACHE/$SUITE-minbase.tar" || fail "cannot unpack the stored root"

bind() {
  mount "$@" && MOUNTS+=("${@: -1}") || fail "mount $*"
}
bind -t proc proc "$ROOT/proc"
bind --bind /dev "$ROOT/dev"
bind --bind "$CACHE/archives" "$ROOT/var/cache/apt/archives"
bind -t tmpfs -o mode=1777 tmpfs "$ROOT/tmp"
mkdir -p "$ROOT/mnt/debs"
bind --bind -o ro "$FOLDER" "$ROOT/mnt/debs"
cp /etc/resolv.conf "$ROOT/etc/resolv.conf"

# Everything runs in the root, each step with a time-out of its own.
in_root() {
  local seconds=$1
  shift
  timeout "$seconds" chroot "$ROOT" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LC_ALL=C.UTF-8 \
    DEBIAN_FRONTEND=noninteractive "$@"
}
in_root 300 apt-get update -qq >"$WORK/apt.log" 2>&1 || { cat "$WORK/apt.log" >&2; fail "apt-get update"; }

# The root's files: type, mode, owner, a file's size and content, a link's
# target (a folder's size only grows, so it is left out). Left out as well,
# as they change whatever is installed or removed: apt's caches and
# auto-install marks; dpkg's package database, its locks and its triggers'
# queue; debconf's backups of its own database; ldconfig's cache of the
# libraries' dates (its /etc/ld.so.cache is compared); the logs of apt and
# dpkg; the user and group databases, as Debian keeps the system users a
# package made (kivod's kivo) after its purge. A package's files in dpkg's
# info/ folder are compared: purge removes them.
listing() {
  (cd "$ROOT" && find . -xdev \
    \( -path ./proc -o -path ./dev -o -path ./mnt/debs -o -path ./var/cache/apt -o -path ./var/lib/apt/extended_states \
    -o -path ./var/lib/dpkg/status -o -path ./var/lib/dpkg/status-old -o -path ./var/lib/dpkg/available \
    -o -path ./var/lib/dpkg/lock -o -path ./var/lib/dpkg/lock-frontend -o -path ./var/lib/dpkg/triggers/Lock \
    -o -path ./var/lib/dpkg/triggers/Unincorp -o -path ./var/cache/debconf/config.dat-old \
    -o -path ./var/cache/debconf/templates.dat-old -o -path ./var/cache/ldconfig/aux-cache \
    -o -path ./var/log/apt -o -path ./var/log/dpkg.log -o -path ./var/log/alternatives.log \
    -o -path './etc/passwd*' -o -path './etc/group*' -o -path './etc/shadow*' -o -path './etc/gshadow*' \) -prune \
    -o -type f -printf '%y %m %u:%g %s %p\n' -o -type l -printf '%y %p -> %l\n' -o -printf '%y %m %u:%g %p\n') >"$WORK/files"
  grep '^f ' "$WORK/files" | cut -d' ' -f5- | (cd "$ROOT" && tr '\n' '\0' | xargs -0 sha256sum) | cat "$WORK/files" - | sort
}
listing >"$WORK/before"
in_root 60 dpkg-query -W -f '${Package}\n' | sort >"$WORK/packages-before"

# The root is thrown away after the test: dpkg need not wait for each file
# to reach the disk.
APT_OPTIONS=(-o Dpkg::Options::=--force-unsafe-io)

# Installs the packages (file names under /mnt/debs) and checks the root
# comes back as before after a removal and a purge.
install_remove_purge() {
  local names=() file
  for file in "$@"; do names+=("$(dpkg-deb -f "$FOLDER/$file" Package)"); done
  in_root 600 apt-get "${APT_OPTIONS[@]}" install -y --no-install-recommends "${@/#//mnt/debs/}" >"$WORK/install.log" 2>&1 ||
    { cat "$WORK/install.log" >&2; fail "apt-get install ${names[*]}"; }
  check_installed "${names[@]}"
  in_root 300 apt-get "${APT_OPTIONS[@]}" remove -y --autoremove "${names[@]}" >"$WORK/remove.log" 2>&1 ||
    { cat "$WORK/remove.log" >&2; fail "apt-get remove ${names[*]}"; }
  in_root 300 apt-get "${APT_OPTIONS[@]}" purge -y --autoremove '~c' >"$WORK/purge.log" 2>&1 ||
    { cat "$WORK/purge.log" >&2; fail "apt-get purge ${names[*]}"; }
  listing >"$WORK/after"
  diff -u "$WORK/before" "$WORK/after" >&2 || fail "installing and purging ${names[*]} left the root changed"
}

headless_checks() {
  # What dpkg has now and had not before (the root has libxxhash0, apt's
  # own, which is no X library).
  in_root 60 dpkg-query -W -f '${Package}\n' | sort | comm -13 "$WORK/packages-before" - >"$WORK/new"
  echo "installed: $(tr '\n' ' ' <"$WORK/new")"
  ! grep -E '^(libqt6|libx)' "$WORK/new" || fail "the headless packages pulled graphical libraries"
  in_root 60 kivoctl --version || fail "kivoctl --version"
  in_root 60 kivosim --help >"$WORK/help.txt" || fail "kivosim --help"
  grep -q kivosim "$WORK/help.txt" || fail "kivosim --help says: $(cat "$WORK/help.txt")"
}

# kivoconf opens its window on this display from the root: the packages
# bring all it needs. Its home and runtime folders are on the root's /tmp,
# a tmpfs of its own.
desktop_checks() {
  local pid id=""
  mkdir -m 0700 "$ROOT/tmp/home" "$ROOT/tmp/run"
  [ -z "${XAUTHORITY:-}" ] || cp "$XAUTHORITY" "$ROOT/tmp/home/.Xauthority"
  in_root 60 env DISPLAY="$DISPLAY" XAUTHORITY=/tmp/home/.Xauthority HOME=/tmp/home XDG_RUNTIME_DIR=/tmp/run \
    KIVO_DEVICE=sim kivoconf >"$WORK/kivoconf.log" 2>&1 &
  pid=$!
  for _ in $(seq 300); do
    id=$(xdotool search --onlyvisible --name '^Kivo' 2>/dev/null | head -n 1)
    [ -n "$id" ] || ! kill -0 "$pid" 2>/dev/null && break
    sleep 0.1
  done
  kill "$pid" 2>/dev/null
  wait "$pid"
  [ -n "$id" ] || { cat "$WORK/kivoconf.log" >&2; fail "kivoconf opened no window from the root"; }
  echo "kivoconf's window: $(xdotool getwindowname "$id")"
  rm -rf "$ROOT/tmp/home" "$ROOT/tmp/run"
}

start=$SECONDS
check_installed() { headless_checks; }
install_remove_purge "$(basename "$FOLDER"/kivo-cli_*.deb)" "$(basename "$FOLDER"/libkivo1_*.deb)"
echo "headless packages: installed, ran, purged ($((SECONDS - start)) s)"

# kivod's package makes its user and group (systemd-sysusers, which it
# pulls in) and runs from the root against the simulated module.
kivod_checks() {
  headless_checks
  in_root 60 getent passwd kivo >/dev/null || fail "no kivo user after installing kivod"
  in_root 60 sh -c 'KIVO_DEVICE=sim timeout --preserve-status -s TERM 3 kivod --database /tmp/history.db' ||
    fail "kivod did not run and stop on SIGTERM in the root"
  rm -f "$ROOT"/tmp/history.db*
}
# kivod needs a systemd-sysusers. The full systemd, its first choice,
# leaves its own folders and machine id behind when purged; a car PC without
# systemd as init has the standalone one, which this round installs first
# and removes after, comparing the root with it installed.
baseline() {
  listing >"$WORK/before"
  in_root 60 dpkg-query -W -f '${Package}\n' | sort >"$WORK/packages-before"
}
start=$SECONDS
in_root 600 apt-get "${APT_OPTIONS[@]}" install -y --no-install-recommends systemd-standalone-sysusers \
  >"$WORK/sysusers.log" 2>&1 || { cat "$WORK/sysusers.log" >&2; fail "apt-get install systemd-standalone-sysusers"; }
baseline
check_installed() { kivod_checks; }
install_remove_purge $(cd "$FOLDER" && ls kivod_*.deb kivo-cli_*.deb libkivo1_*.deb)
in_root 300 apt-get "${APT_OPTIONS[@]}" purge -y --autoremove systemd-standalone-sysusers >"$WORK/sysusers.log" 2>&1 ||
  { cat "$WORK/sysusers.log" >&2; fail "apt-get purge systemd-standalone-sysusers"; }
baseline
echo "kivod: installed, ran, purged ($((SECONDS - start)) s)"

start=$SECONDS
check_installed() { desktop_checks; }
install_remove_purge $(cd "$FOLDER" && ls libkivo1_*.deb libkivo-dev_*.deb kivo-cli_*.deb kivo-tools_*.deb)
echo "all four packages: installed, removed, purged ($((SECONDS - start)) s)"
