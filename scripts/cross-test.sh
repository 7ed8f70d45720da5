#!/usr/bin/env bash
# Builds the library, the virtual simulator, orvoctl and the tests for each
# cross target and runs the suite there: i386 natively on the x86-64 kernel,
# the ARM targets under qemu user-mode emulation.
#   cross-test.sh [TRIPLE...]     (default: all three)
# Build trees: build-cross/TRIPLE. JOBS sets the build's parallelism.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=${JOBS:-2}
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(i686-linux-gnu arm-linux-gnueabihf aarch64-linux-gnu)

bash scripts/install-deps.sh
bash scripts/install-cross-deps.sh

# GoogleTest for the target, from Debian's sources, into PREFIX.
build_googletest() {
  local triple=$1 prefix=$2 dir=$3
  [ -f "$prefix/lib/cmake/GTest/GTestConfig.cmake" ] && return
  cmake -S /usr/src/googletest -B "$dir" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/$triple.cmake" \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_GMOCK=OFF -DCMAKE_CXX_FLAGS=-w >/dev/null
  cmake --build "$dir" -j"$jobs" >/dev/null
  cmake --install "$dir" >/dev/null
}

run_suite() {
  local triple=$1 build=$2
  local ctest=(ctest --test-dir "$build" --output-on-failure -j"$jobs")
  if [ "$triple" = i686-linux-gnu ]; then
    "${ctest[@]}"
  else
    scripts/with-qemu-binfmt.sh "$triple" "${ctest[@]}"
  fi
}

for triple in "${targets[@]}"; do
  echo "=== $triple"
  build=build-cross/$triple
  prefix=$root/$build/prefix
  build_googletest "$triple" "$prefix" "$build/googletest"
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVO_WERROR=ON -DORVO_BUILD_BENCH=OFF \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/$triple.cmake" -DORVO_CROSS_PREFIX="$prefix"
  cmake --build "$build" -j"$jobs"
  run_suite "$triple" "$build"
done
