#!/usr/bin/env bash
# Configures and builds the whole project for one cross target in
# build-cross/TRIPLE, after GoogleTest for that target (from Debian's
# sources, built once with the cross compiler into build-cross/TRIPLE/prefix).
#   cross-build.sh TRIPLE [CMAKE-OPTION...]
# JOBS sets the build's parallelism (2), BUILD_DIR another build tree. The
# toolchain file is cmake/toolchains/TRIPLE.cmake.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
triple=$1
jobs=${JOBS:-2}
toolchain=$root/cmake/toolchains/$triple.cmake
[ -f "$toolchain" ] || { echo "no toolchain file for $triple" >&2; exit 2; }
shift
build=${BUILD_DIR:-build-cross/$triple}
prefix=$root/$build/prefix

if [ ! -f "$prefix/lib/cmake/GTest/GTestConfig.cmake" ]; then
  cmake -S /usr/src/googletest -B "$build/googletest" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_GMOCK=OFF >/dev/null
  cmake --build "$build/googletest" -j"$jobs" >/dev/null
  cmake --install "$build/googletest" >/dev/null
fi

# Header-only libraries serve every target as they are: nlohmann/json
# (liborvo_rhythms), copied since the target's tree is searched alone.
if [ -d /usr/include/nlohmann ] && [ ! -d "$prefix/include/nlohmann" ]; then
  mkdir -p "$prefix/include"
  cp -r /usr/include/nlohmann "$prefix/include/"
fi

# No debug information: the cross suites need none and nothing of macOS runs
# here. The same -O2 (so the same warnings) for a quarter less to compile.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVO_WERROR=ON -DORVO_BUILD_BENCH=OFF \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DORVO_CROSS_PREFIX="$prefix" "$@"
cmake --build "$build" -j"$jobs"
