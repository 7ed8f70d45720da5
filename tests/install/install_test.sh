#!/usr/bin/env bash
# Installs the build into a prefix whose path holds a blank, checks what was
# installed, builds C and C++ host programs against it through pkg-config and
# through the CMake package, and runs them, and the installed orvoctl, against
# the installed virtual simulator.
#   install_test.sh BUILD_DIR SOURCE_DIR LIBDIR VERSION
set -euo pipefail
build=$1
source=$2
libdir=$3
version=$4

scratch=$(mktemp -d "${TMPDIR:-/tmp}/orvo-install.XXXXXX")
sim_pid=""
cleanup() {
  if [ -n "$sim_pid" ]; then kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true; fi
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix="$scratch/with space/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
lib="$prefix/$libdir"

# The library with its version links and SONAME.
[ -f "$lib/liborvo.so.$version" ] || fail "no $lib/liborvo.so.$version"
[ "$(readlink "$lib/liborvo.so.1")" = "liborvo.so.$version" ] || fail "liborvo.so.1 does not point at liborvo.so.$version"
[ "$(readlink "$lib/liborvo.so")" = "liborvo.so.1" ] || fail "liborvo.so does not point at liborvo.so.1"
readelf -d "$lib/liborvo.so.$version" | grep -q 'SONAME.*\[liborvo\.so\.1\]' || fail "SONAME is not liborvo.so.1"
for file in include/orvo.h include/orvo_recordings.h include/orvo_rhythms.h include/orvo_scoring.h \
            "$libdir/liborvo_recordings.so.1" "$libdir/liborvo_rhythms.so.1" "$libdir/liborvo_scoring.so.1" \
            "$libdir/cmake/orvo/orvoConfig.cmake" "$libdir/cmake/orvo/orvoConfigVersion.cmake" \
            "$libdir/pkgconfig/orvo.pc" "$libdir/pkgconfig/orvo_recordings.pc" "$libdir/pkgconfig/orvo_rhythms.pc" \
            "$libdir/pkgconfig/orvo_scoring.pc" \
            share/orvo/sequences/heart-rate-accuracy.json \
            bin/orvoctl bin/orvo-sim share/man/man1/orvoctl.1 share/doc/liborvo/guide.md; do
  [ -e "$prefix/$file" ] || fail "not installed: $file"
done
readelf -d "$prefix/bin/orvoctl" | grep -q 'RUNPATH.*\[\$ORIGIN/\.\./' || fail "orvoctl has no \$ORIGIN run path"

# pkg-config hands out the prefix with its blank escaped.
export PKG_CONFIG_PATH="$lib/pkgconfig"
cflags=$(pkg-config --cflags orvo | sed 's/ *$//')
[ "$cflags" = "-I${prefix// /\\ }/include" ] || fail "pkg-config --cflags orvo: $cflags"
[ "$(pkg-config --modversion orvo)" = "$version" ] || fail "pkg-config --modversion orvo"

# The installed virtual simulator, and the installed orvoctl finding it with
# no help in finding its library.
device="$scratch/device dir"
mkdir -p "$device/lock"
"$prefix/bin/orvo-sim" --dir "$device" --port 0 >"$scratch/sim.out" &
sim_pid=$!
for _ in $(seq 100); do [ -s "$scratch/sim.out" ] && break; sleep 0.1; done
[ -s "$scratch/sim.out" ] || fail "orvo-sim did not publish its port"
export ORVO_PATH_FORMAT="$device/ttyACM%d" ORVO_LOCK_DIR="$device/lock"
env -u LD_LIBRARY_PATH "$prefix/bin/orvoctl" list | grep -q "0  $device/ttyACM0" || fail "the installed orvoctl did not list the simulator"
printf 'time_s,label\n1,N\n2,V\n' >"$scratch/beats.csv"
env -u LD_LIBRARY_PATH "$prefix/bin/orvoctl" score "$scratch/beats.csv" "$scratch/beats.csv" --from 0 --json |
  grep -q '"positive_predictivity": 1' || fail "the installed orvoctl did not score through liborvo_scoring"

consumers="$source/tests/install/consumer"
echo "through pkg-config:"
mkdir -p "$scratch/pkg-config"
make -s -C "$consumers" -f pkg-config.mk OUT="$scratch/pkg-config"
LD_LIBRARY_PATH="$lib" "$scratch/pkg-config/consumer-c" "$device"
LD_LIBRARY_PATH="$lib" "$scratch/pkg-config/consumer-cpp" "$device"

echo "through the CMake package:"
cmake -S "$consumers" -B "$scratch/cmake" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$scratch/cmake" >/dev/null
"$scratch/cmake/consumer-c" "$device"
"$scratch/cmake/consumer-cpp" "$device"
echo "installed tree: all checks passed"
