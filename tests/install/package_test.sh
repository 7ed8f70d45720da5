#!/usr/bin/env bash
# Builds the Debian packages of the build with CPack, unpacks them with
# dpkg -x into a scratch root and checks their names, fields and files; the
# unpacked orvoctl runs from there. A native build: the packages carry the
# build machine's architecture.
#   package_test.sh BUILD_DIR VERSION
set -euo pipefail
build=$1
version=$2
architecture=$(dpkg --print-architecture)

scratch=$(mktemp -d "${TMPDIR:-/tmp}/orvo-packages.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >/dev/null
root="$scratch/root"
for package in liborvo1 liborvo-dev orvo-tools; do
  deb="$scratch/out/${package}_${version}_${architecture}.deb"
  [ -f "$deb" ] || fail "no $(basename "$deb") among: $(cd "$scratch/out" && ls ./*.deb)"
  [ "$(dpkg-deb -f "$deb" Package)" = "$package" ] || fail "$deb: wrong Package field"
  [ "$(dpkg-deb -f "$deb" Architecture)" = "$architecture" ] || fail "$deb: wrong Architecture field"
  dpkg -x "$deb" "$root"
done
dpkg-deb -f "$scratch/out/liborvo-dev_${version}_${architecture}.deb" Depends | grep -q "liborvo1 (= $version)" \
  || fail "liborvo-dev does not depend on liborvo1 $version"
dpkg-deb -f "$scratch/out/orvo-tools_${version}_${architecture}.deb" Depends | grep -q "liborvo1 (= $version)" \
  || fail "orvo-tools does not depend on liborvo1 $version"

# Each file in the package it belongs to: the runtime package holds no
# development file, and so on.
expect_in() {
  local package=$1
  shift
  local listing
  listing=$(dpkg-deb -c "$scratch/out/${package}_${version}_${architecture}.deb")
  for file in "$@"; do
    grep -q " \./$file\( ->.*\)\?$" <<<"$listing" || fail "$package lacks /$file"
  done
}
lib=$(cd "$root" && find usr -name "liborvo.so.$version" -printf '%h\n')
[ -n "$lib" ] || fail "no liborvo.so.$version unpacked"
expect_in liborvo1 "$lib/liborvo.so.$version" "$lib/liborvo.so.1" "$lib/liborvo_recordings.so.1" \
  "$lib/liborvo_rhythms.so.1" "$lib/liborvo_scoring.so.1"
expect_in liborvo-dev "$lib/liborvo.so" usr/include/orvo.h usr/include/orvo_recordings.h usr/include/orvo_rhythms.h \
  usr/include/orvo_scoring.h \
  "$lib/cmake/orvo/orvoConfig.cmake" "$lib/cmake/orvo/orvoTargets.cmake" "$lib/pkgconfig/orvo.pc" \
  usr/share/doc/liborvo/guide.md
expect_in orvo-tools usr/bin/orvoctl usr/bin/orvo-sim usr/share/man/man1/orvoctl.1 \
  usr/share/orvo/sequences/heart-rate-accuracy.json
dpkg-deb -c "$scratch/out/liborvo1_${version}_${architecture}.deb" | grep -q "include/" \
  && fail "liborvo1 holds headers"

grep -q '^prefix=/usr$' "$root/$lib/pkgconfig/orvo.pc" || fail "orvo.pc does not name the prefix /usr"
"$root/usr/bin/orvoctl" --version >/dev/null || fail "the unpacked orvoctl does not run"
echo "packages: all checks passed"
