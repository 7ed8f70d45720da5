#!/usr/bin/env bash
# Links a macOS dylib for the Zig toolchain files. Zig's own Mach-O linker
# (0.11) puts every global of a dylib into its export table, hidden ones and
# those of the static C++ runtime included, and takes no exported-symbols
# list. This link runs LLVM's ld64.lld through Debian's clang driver and
# exports exactly what the dylib's own objects define with default
# visibility (the names the public headers mark for export), listed beside
# the dylib as <dylib>.exports.
#   zig-macos-link-dylib.sh NM CLANG TARGET SYSROOT RUNTIME... -- DRIVER-ARGUMENTS...
# SYSROOT holds the libSystem stubs, RUNTIME are Zig's C++ runtime archives
# (zig-macos.cmake).
set -euo pipefail

nm=$1 clang=$2 target=$3 sysroot=$4
shift 4
runtime=()
while [ "$1" != "--" ]; do
  runtime+=("$1")
  shift
done
shift

output="" objects=() previous=""
for argument in "$@"; do
  case $argument in
    *.o) objects+=("$argument") ;;
  esac
  [ "$previous" = "-o" ] && output=$argument
  previous=$argument
done
[ -n "$output" ] && [ ${#objects[@]} -gt 0 ] || { echo "$0: no -o or no objects" >&2; exit 2; }

exports=$output.exports
"$nm" --extern-only --defined-only -m "${objects[@]}" |
  sed -n 's/^[0-9a-f]* ([^)]*) external \([^ ]*\)$/\1/p' | sort -u > "$exports"
# Only the given runtime: no build machine's library path.
unset LIBRARY_PATH
exec "$clang" -target "$target" -isysroot "$sysroot" -fuse-ld=lld -nostdlib++ "$@" "${runtime[@]}" \
  -Wl,-exported_symbols_list,"$exports"
