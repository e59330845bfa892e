#!/usr/bin/env bash
# The headless build as a car PC without a desktop gets it: configured with
# the desktop programs off and Qt out of reach, built, installed into a stage
# as a package would be. No installed ELF file links Qt or X or carries an
# RPATH; the C example builds against the stage through `pkg-config kivo`
# in strict C99 and prints the status of a kivosim from the stage, and
# reports a missing module with a failure.
# Given the folder of a desktop build too (configured for /usr and built),
# checks its install the same way: only kivoconf and kivowatch link Qt or X.
#   tests/headless/headless.sh SOURCE HEADLESS_BUILD [DESKTOP_BUILD]
set -uo pipefail
SOURCE=$(realpath "${1:?source folder}")
BUILD=$(realpath -m "${2:?build folder for the headless build}")
DESKTOP=${3:+$(realpath "$3")}
source "$SOURCE/scripts/lib/kivo.sh"

scratch_folder
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Installs the build folder into a fresh stage folder.
stage() {
  rm -rf "$2"
  DESTDIR="$2" cmake --install "$1" >/dev/null || fail "cannot install $1"
}

# The ELF files under the stage, one a line.
elf_files() {
  find "$1" -type f | while read -r file; do
    [ "$(head -c 4 "$file" | tr -d '\0')" = $'\x7fELF' ] && echo "$file"
  done
}

# Checks every ELF file of the stage: no RPATH or RUNPATH; none links Qt or
# X (libkivo from the stage itself), apart from the programs named.
check_stage() {
  local root=$1
  shift
  local libdir files=0
  libdir=$(dirname "$(find "$root" -name 'libkivo.so.*' -type f | head -n 1)")
  [ -d "$libdir" ] || fail "no libkivo in $root"
  while read -r file; do
    files=$((files + 1))
    if readelf -d "$file" | grep -E '\((RPATH|RUNPATH)\)'; then
      fail "${file#"$root"} carries a search path"
    fi
    local links
    links=$(LD_LIBRARY_PATH=$libdir ldd "$file") || fail "ldd ${file#"$root"}"
    ! grep -q 'not found' <<<"$links" || fail "${file#"$root"} misses libraries: $links"
    if grep -Eq 'lib(Qt6|X|xcb)' <<<"$links"; then
      local name allowed=no
      name=$(basename "$file")
      for program in "$@"; do [ "$name" = "$program" ] && allowed=yes; done
      [ $allowed = yes ] || fail "${file#"$root"} links Qt or X: $(grep -E 'lib(Qt6|X|xcb)' <<<"$links" | head -n 3)"
    fi
  done < <(elf_files "$root")
  [ $files -gt 0 ] || fail "no ELF files in $root"
  echo "$files ELF files in ${root}: no search path; Qt or X in none but: ${*:-none}"
}

echo "headless build in $BUILD"
cmake -S "$SOURCE" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DKIVO_WERROR=ON \
  -DKIVO_GUI=OFF -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON -DKIVO_BENCH=ON >"$WORK/configure.log" 2>&1 ||
  { cat "$WORK/configure.log" >&2; fail "configure"; }
cmake --build "$BUILD" -j "$(nproc)" || fail "build"
# The tests that need no Qt.
ctest --test-dir "$BUILD" -j "$(nproc)" --output-on-failure >"$WORK/ctest.log" 2>&1 ||
  { cat "$WORK/ctest.log" >&2; fail "tests of the headless build"; }
STAGE="$BUILD/stage"
stage "$BUILD" "$STAGE"
for program in kivoctl kivosim kivod; do
  [ -x "$STAGE/usr/bin/$program" ] || fail "$program not installed"
done
for program in kivoconf kivowatch; do
  [ ! -e "$STAGE/usr/bin/$program" ] || fail "$program installed without the desktop programs"
done
check_stage "$STAGE"
# The library's ABI is its C interface alone: no C++ name, which would
# change with the compiler, is exported.
cxx_names=$(nm -D --defined-only "$(find "$STAGE" -name 'libkivo.so.*' -type f | head -n 1)" | awk '$3 ~ /^_Z/')
[ -z "$cxx_names" ] || fail "libkivo exports C++ names: $(head -n 3 <<<"$cxx_names")"

# A third party's build: the compiler sees the stage only through kivo.pc.
PC_DIR=$(dirname "$(find "$STAGE" -name kivo.pc | head -n 1)")
LIB_DIR=$(dirname "$(find "$STAGE" -name 'libkivo.so.*' -type f | head -n 1)")
flags=$(PKG_CONFIG_LIBDIR="$PC_DIR" PKG_CONFIG_SYSROOT_DIR="$STAGE" pkg-config --cflags --libs kivo) ||
  fail "pkg-config kivo"
# shellcheck disable=SC2086
cc -std=c99 -Wall -Wextra -pedantic -Werror -o "$WORK/kivo-status" "$SOURCE/examples/kivo-status.c" $flags ||
  fail "the C example does not build"
# Programs written against 1.0's kivo.pc include the header by its name alone.
printf '#include <kivolib.h>\nint main(void) { return kivoLibraryVersion() > 0 ? 0 : 1; }\n' >"$WORK/old-include.c"
# shellcheck disable=SC2086
cc -std=c99 -Wall -Wextra -pedantic -Werror -o "$WORK/old-include" "$WORK/old-include.c" $flags ||
  fail "<kivolib.h> is not found through kivo.pc"

export XDG_RUNTIME_DIR="$WORK/run" HOME="$WORK/home"
mkdir -p -m 0700 "$XDG_RUNTIME_DIR" "$HOME"
unset KIVO_DEVICE KIVO_DEBUG
KIVOSIM="$STAGE/usr/bin/kivosim"
# No module, no service.
LD_LIBRARY_PATH=$LIB_DIR "$WORK/kivo-status" >"$WORK/none.out" 2>&1 && fail "kivo-status without a module succeeded"
grep -q '^kivo-status: no Kivo module (back end none)$' "$WORK/none.out" ||
  fail "kivo-status without a module: $(cat "$WORK/none.out")"
# The service from the stage, found by the library on its own.
LD_LIBRARY_PATH=$LIB_DIR "$KIVOSIM" --steady >"$WORK/kivosim.log" 2>&1 &
PIDS+=($!)
LD_LIBRARY_PATH=$LIB_DIR kivosim_ready "$KIVOSIM" || fail "kivosim does not answer: $(cat "$WORK/kivosim.log")"
LD_LIBRARY_PATH=$LIB_DIR "$WORK/kivo-status" >"$WORK/status.out" 2>&1 || fail "kivo-status: $(cat "$WORK/status.out")"
cat "$WORK/status.out"
grep -Eq '^Kivo [0-9]+\.[0-9]+ over socket, mode Automotive, state [A-Z_]+$' "$WORK/status.out" &&
  grep -Eq '^in [0-9.]+ V [0-9.]+ A, out [0-9.]+ V' "$WORK/status.out" &&
  [ "$(wc -l <"$WORK/status.out")" -eq 2 ] || fail "kivo-status printed something else"

if [ -n "$DESKTOP" ]; then
  stage "$DESKTOP" "$WORK/desktop"
  check_stage "$WORK/desktop" kivoconf kivowatch
fi
echo "headless build checks passed"
