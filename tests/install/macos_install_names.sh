#!/usr/bin/env bash
# Installs a macOS build into a prefix whose path holds a blank, moves the
# installed tree elsewhere, and checks with llvm-objdump what dyld would do
# there: each dylib is known as @rpath/<its name>, every library that an
# installed program or dylib loads is a system one or found through its run
# paths (@loader_path, relative to the file itself) inside the moved tree, and
# no run path or load path names a folder of the build machine.
#   macos_install_names.sh BUILD_DIR OBJDUMP LIBDIR
set -euo pipefail
build=$1
objdump=$2
libdir=$3

scratch=$(mktemp -d "${TMPDIR:-/tmp}/orvo-macos-install.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$scratch/with space/prefix" >/dev/null
mv "$scratch/with space/prefix" "$scratch/moved"
prefix=$scratch/moved

# "COMMAND VALUE" for each identity, load and run-path command of a Mach-O file.
load_commands() {
  "$objdump" --macho --private-headers "$1" | awk '
    $1 == "cmd" { cmd = $2 }
    ($1 == "name" || $1 == "path") && cmd ~ /^LC_(ID_DYLIB|LOAD_DYLIB|RPATH)$/ {
      value = $0; sub(/^ *(name|path) /, "", value); sub(/ \(offset [0-9]+\)$/, "", value)
      print cmd " " value
    }'
}

checked=0
for file in "$prefix/$libdir"/*.dylib "$prefix"/bin/*; do
  [ -L "$file" ] && continue
  checked=$((checked + 1))
  name=${file#"$prefix/"}
  commands=$(load_commands "$file")
  rpaths=()
  while read -r cmd value; do
    case $cmd in
      LC_ID_DYLIB) [ "$value" = "@rpath/$(basename "$value")" ] && [ -e "$prefix/$libdir/$(basename "$value")" ] ||
                     fail "$name is known as $value" ;;
      LC_RPATH) [[ $value == @loader_path* ]] || fail "$name has the run path $value"
                rpaths+=("$(dirname "$file")${value#@loader_path}") ;;
    esac
  done <<< "$commands"
  while read -r cmd value; do
    [ "$cmd" = LC_LOAD_DYLIB ] || continue
    case $value in
      /usr/lib/*|/System/*) ;;
      @rpath/*)
        found=""
        for rpath in "${rpaths[@]}"; do [ -e "$rpath/${value#@rpath/}" ] && found=1; done
        [ -n "$found" ] || fail "$name loads $value, which none of its run paths (${rpaths[*]}) holds" ;;
      *) fail "$name loads $value" ;;
    esac
  done <<< "$commands"
done
[ "$checked" -ge 5 ] || fail "only $checked files installed"
echo "$checked installed files load what they need from the moved tree"
