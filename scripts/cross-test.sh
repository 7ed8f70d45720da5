#!/usr/bin/env bash
# Builds the library, the virtual simulator, orvoctl and the tests for each
# cross target and runs the suite there: i386 natively on the x86-64 kernel,
# the ARM targets under qemu user-mode emulation.
#   cross-test.sh [TRIPLE...]     (default: all three)
set -euo pipefail
cd "$(dirname "$0")/.."
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(i686-linux-gnu arm-linux-gnueabihf aarch64-linux-gnu)

bash scripts/install-deps.sh
bash scripts/install-cross-deps.sh

qemu_left_out='^(LinkTest\.APortFlockedElsewhereIsRefusedAndAClaimedPortIsFlocked|SimulatorProgram\.AHostThatLeftThePortExclusiveKeepsNobodyOff|PlantedPaths\.ALockFolderThatAnotherUserCouldReplaceIsRefused|PlantedPaths\.AClaimedPortIsOpenedExclusivelyUntilItIsReleased)$'

for triple in "${targets[@]}"; do
  echo "=== $triple"
  bash scripts/cross-build.sh "$triple"
  ctest=(ctest --test-dir "build-cross/$triple" --output-on-failure -j"${JOBS:-2}")
  if [ "$triple" = i686-linux-gnu ]; then
    "${ctest[@]}"
  else
    # qemu's user-mode emulation does not carry a tty's exclusive mode
    # (TIOCEXCL) nor a second user's folder checks as the kernel does: these
    # run natively (x86-64, i686) only.
    scripts/with-qemu-binfmt.sh "$triple" "${ctest[@]}" -E "$qemu_left_out"
  fi
done
