#!/usr/bin/env bash
# `make macos`: the library, the companion libraries, orvo-sim, orvoctl, the
# demo and the test programs built for macOS x86-64 and arm64 with Zig
# (scripts/install-zig.sh), warnings as errors, in build-macos/<arch>; a
# universal liborvo.dylib in build-macos/universal (llvm-lipo); then what can
# be checked without a Mac: exports against the Linux build's libraries
# (LINUX_BUILD, default build) and the run paths of an installed, moved tree.
# JOBS sets the build's parallelism (2).
set -euo pipefail
cd "$(dirname "$0")/.."
linux_build=$PWD/${LINUX_BUILD:-build}
ORVO_ZIG=$(bash scripts/install-zig.sh)
export ORVO_ZIG

for arch in x86_64 aarch64; do
  # EDFlib is not to be had for macOS: liborvo_recordings writes no EDF+ there.
  BUILD_DIR=build-macos/$arch bash scripts/cross-build.sh "$arch-macos" \
    -DORVO_RECORDINGS_EDFLIB=OFF -DORVO_LINUX_BUILD="$linux_build"
  ctest --test-dir "build-macos/$arch" --output-on-failure \
    -R '^(exported_symbols|.*_exported_symbols|.*_exports_as_on_linux|macos_install_names)$'
done

lipo=$(command -v llvm-lipo || command -v llvm-lipo-14 || true)
if [ -z "$lipo" ]; then
  echo "llvm-lipo is missing (Debian package llvm): no universal liborvo.dylib"
  exit 0
fi
dylib=$(basename "$(readlink -f build-macos/x86_64/src/liborvo.dylib)")
mkdir -p build-macos/universal
"$lipo" -create "build-macos/x86_64/src/$dylib" "build-macos/aarch64/src/$dylib" \
  -output "build-macos/universal/$dylib"
ln -sf "$dylib" build-macos/universal/liborvo.1.dylib
ln -sf liborvo.1.dylib build-macos/universal/liborvo.dylib
"$lipo" -info "build-macos/universal/$dylib"
