#!/usr/bin/env bash
# Installs what the cross builds need when the machine lacks it (Debian
# packages): the cross compilers, qemu user-mode emulation for the ARM
# targets, the 32-bit x86 runtime that runs i386 programs natively on an
# x86-64 kernel, and GoogleTest's sources (built per target by cross-test.sh).
set -euo pipefail

need=()
for triple in i686-linux-gnu arm-linux-gnueabihf aarch64-linux-gnu; do
  command -v "$triple-g++" >/dev/null || need+=("g++-$triple")
done
command -v qemu-arm >/dev/null && command -v qemu-aarch64 >/dev/null || need+=(qemu-user)
[ -e /lib/ld-linux.so.2 ] || need+=(libc6-i386)
[ -e /usr/lib32/libstdc++.so.6 ] || need+=(lib32stdc++6 lib32gcc-s1)
[ -f /usr/src/googletest/CMakeLists.txt ] || need+=(googletest)
command -v unshare >/dev/null || need+=(util-linux)

if [ ${#need[@]} -gt 0 ]; then
  echo "installing: ${need[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${need[@]}"
fi
