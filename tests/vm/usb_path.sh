#!/usr/bin/env bash
# The whole USB path through a real Linux kernel: boots Debian's kernel under
# qemu with an initramfs holding the built programs, where kivosim --uhid
# makes the simulated module a HID device and the library finds it through
# the kernel's hidraw node (the checks are in guest-init.sh). The kernel
# package is downloaded once and kept under BUILD/vm/kernel.
# Arguments: the build folder, kivosim, kivoctl, the contract test program.
set -uo pipefail

BUILD=$1
KIVOSIM=$2
KIVOCTL=$3
CONTRACT=$4
HERE=$(dirname "$(realpath "$0")")
MODULES=(hid uhid hid-generic) # in the order they load: the others need hid
BOOT_SECONDS=180

# Folders of this run, removed however it ends.
TEMPORARY=()
trap 'rm -rf "${TEMPORARY[@]}"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

for tool in qemu-system-x86_64 busybox cpio apt-cache apt-get dpkg-deb; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/setup installs it)"
done
# A dynamic busybox would need its libraries in the guest.
ldd "$(command -v busybox)" >/dev/null 2>&1 &&
  fail "busybox is not the static one (scripts/setup installs busybox-static)"

# The module's dependencies, as modinfo would print them.
module_depends() { tr '\0' '\n' <"$1" | sed -n 's/^depends=//p'; }

# Fetches the kernel package that linux-image-amd64 depends on, unless one
# is cached (any will do: asking apt costs seconds each run), and keeps
# only vmlinuz and the three modules.
fetch_kernel() {
  local cache=$BUILD/vm/kernel package
  [ -f "$cache/package" ] && return 0
  package=$(apt-cache depends linux-image-amd64 2>/dev/null |
    sed -n 's/^ *Depends: \(linux-image-[0-9][^ ]*-amd64\)$/\1/p' | head -n 1)
  [ -n "$package" ] || fail "apt does not know linux-image-amd64 (run apt-get update)"

  echo "downloading $package into $cache"
  local work
  work=$(mktemp -d "$BUILD/vm/download.XXXXXX") || fail "cannot make a folder under $BUILD/vm"
  TEMPORARY+=("$work")
  (cd "$work" && timeout 600 apt-get download -q "$package") >"$work/apt.log" 2>&1 ||
    fail "could not download $package (no network?): $(tail -n 3 "$work/apt.log")"
  # Only the four files needed, not the whole package's 400 MB.
  local module file patterns=('./boot/vmlinuz-*')
  for module in "${MODULES[@]}"; do patterns+=("./lib/modules/*/kernel/drivers/hid/$module.ko*"); done
  dpkg-deb --fsys-tarfile "$work"/"$package"_*.deb | tar -x -C "$work" --wildcards "${patterns[@]}" ||
    fail "cannot unpack $package: $(ls "$work")"
  mkdir -p "$work/kernel"
  mv "$work"/boot/vmlinuz-* "$work/kernel/vmlinuz" || fail "$package holds no vmlinuz"
  for module in "${MODULES[@]}"; do
    file=$(ls "$work"/lib/modules/*/kernel/drivers/hid/"$module".ko* 2>/dev/null | head -n 1)
    [ -n "$file" ] || fail "$package holds no $module.ko"
    case "$file" in
    *.ko) mv "$file" "$work/kernel/$module.ko" ;;
    *.ko.xz) xz -dc "$file" >"$work/kernel/$module.ko" || fail "cannot unpack $file" ;;
    *) fail "$module: unknown kind of module file $file" ;;
    esac
  done
  echo "$package" >"$work/kernel/package"
  rm -rf "$cache"
  mv "$work/kernel" "$cache"
}

mkdir -p "$BUILD/vm" || fail "cannot make $BUILD/vm"
fetch_kernel
KERNEL=$BUILD/vm/kernel
echo "kernel: $(cat "$KERNEL/package")"

# Each module loads after those it needs.
loaded=()
for module in "${MODULES[@]}"; do
  for needed in $(module_depends "$KERNEL/$module.ko" | tr ',' ' '); do
    [[ " ${loaded[*]} " == *" ${needed//_/-} "* ]] ||
      fail "$module needs $needed, which is not loaded before it"
  done
  loaded+=("$module")
done

STAGE=$(mktemp -d "$BUILD/vm/stage.XXXXXX") || fail "cannot make a folder under $BUILD/vm"
TEMPORARY+=("$STAGE")
ROOT=$STAGE/root
mkdir -p "$ROOT"/{bin,kivo/bin,kivo/modules} || exit 1
cp "$(command -v busybox)" "$ROOT/bin/busybox"
cp "$HERE/guest-init.sh" "$ROOT/init"
chmod 755 "$ROOT/init"
for module in "${MODULES[@]}"; do cp "$KERNEL/$module.ko" "$ROOT/kivo/modules/"; done

# The programs, every library ldd lists for them, gathered in /kivo/lib (the
# guest mounts its own /tmp and /run, so a host path there would vanish),
# and the loader at the path the programs name.
programs=("$KIVOSIM" "$KIVOCTL" "$CONTRACT")
for program in "${programs[@]}"; do
  [ -x "$program" ] || fail "$program is not built"
  cp "$program" "$ROOT/kivo/bin/"
done
missing=$(ldd "${programs[@]}" | grep 'not found')
[ -z "$missing" ] || fail "libraries not found for the programs: $missing"
mkdir -p "$ROOT/kivo/lib"
for library in $(ldd "${programs[@]}" | sed -n 's/.*=> \(\/[^ ]*\) .*/\1/p' | sort -u); do
  cp -L "$library" "$ROOT/kivo/lib/" || fail "cannot copy $library"
done
for loader in $(ldd "${programs[@]}" | sed -n 's/^\s*\(\/[^ ]*\) (.*/\1/p' | sort -u); do
  mkdir -p "$ROOT$(dirname "$loader")"
  cp -L "$loader" "$ROOT$loader" || fail "cannot copy $loader"
done
(
  echo "export LD_LIBRARY_PATH=/kivo/lib"
  echo "MODULES='${MODULES[*]}'"
) >"$ROOT/kivo/environment"

(cd "$ROOT" && find . | cpio -o -H newc --quiet) >"$STAGE/initrd.cpio" || fail "cannot make the initramfs"

CONSOLE=$BUILD/vm/console.log
echo "booting the virtual machine (console in $CONSOLE)"
started=$SECONDS
timeout "$BOOT_SECONDS" qemu-system-x86_64 -accel tcg -cpu max -m 768 -nodefaults -no-user-config \
  -display none -serial stdio -monitor none -no-reboot \
  -kernel "$KERNEL/vmlinuz" -initrd "$STAGE/initrd.cpio" \
  -append "console=ttyS0 quiet panic=-1" </dev/null 2>&1 | tr -d '\r' >"$CONSOLE"
qemu_status=${PIPESTATUS[0]}
echo "the virtual machine ran $((SECONDS - started)) s"

grep -E '^VM-(CHECK|INFO|END) ' "$CONSOLE"
if [ "$qemu_status" -eq 124 ]; then
  reason="the virtual machine did not end within $BOOT_SECONDS s"
elif ! grep -q '^VM-END ' "$CONSOLE"; then
  reason="the guest did not run all its checks (qemu exit $qemu_status)"
elif grep -q '^VM-CHECK fail ' "$CONSOLE"; then
  reason="$(grep -c '^VM-CHECK fail ' "$CONSOLE") of the guest's checks failed"
elif ! grep -q '^VM-CHECK ok ' "$CONSOLE"; then
  reason="the guest ran no check"
else
  echo "PASS"
  exit 0
fi
echo "--- the console's last other lines ---"
grep -Ev '^VM-(CHECK|INFO|END) ' "$CONSOLE" | tail -n 40
fail "$reason"
