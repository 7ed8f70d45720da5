#!/usr/bin/env bash
# Runs a command in a private user and mount namespace where the kernel hands
# ARM programs to qemu user-mode emulation (binfmt_misc), so that the programs
# a test starts (orvo-sim, orvoctl, the test itself) run as they would on the
# board. Nothing changes outside the namespace.
#   with-qemu-binfmt.sh TRIPLE COMMAND [ARGUMENTS...]
set -euo pipefail
triple=$1
shift

case "$triple" in
  arm-linux-gnueabihf)
    qemu=qemu-arm
    magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x28\x00' ;;
  aarch64-linux-gnu)
    qemu=qemu-aarch64
    magic='\x7fELF\x02\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\xb7\x00' ;;
  *) echo "no emulation known for $triple" >&2; exit 2 ;;
esac
# Executables and position-independent executables alike (e_type 2 or 3).
mask='\xff\xff\xff\xff\xff\xff\xff\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'

# The interpreter names the target's libraries itself, so that programs
# started with an environment of their own run as well.
interpreter=$(mktemp "${TMPDIR:-/tmp}/orvo-qemu-$triple.XXXXXX")
trap 'rm -f "$interpreter"' EXIT
printf '#!/bin/sh\nexec %s -L /usr/%s "$@"\n' "$(command -v "$qemu")" "$triple" >"$interpreter"
chmod +x "$interpreter"

unshare --user --map-root-user --mount bash -c '
  set -e
  mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc
  echo ":orvo-$1:M::$2:$3:$4:" > /proc/sys/fs/binfmt_misc/register
  shift 4
  exec "$@"' with-qemu-binfmt "$qemu" "$magic" "$mask" "$interpreter" "$@"
