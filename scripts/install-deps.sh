#!/usr/bin/env bash
# Installs what the build and the tests need when the machine lacks it
# (Debian packages; run as root or with sudo available).
set -euo pipefail

need=()
command -v cmake >/dev/null || need+=(cmake)
command -v g++ >/dev/null || need+=(g++)
command -v make >/dev/null || need+=(make)
command -v nm >/dev/null || need+=(binutils)
[ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
[ -f /usr/include/benchmark/benchmark.h ] || need+=(libbenchmark-dev)
# EDFlib (BSD-2-Clause): EDF+ export of liborvo_recordings, and the tests' EDF reference.
[ -f /usr/include/edflib.h ] || need+=(libedf-dev)
# nlohmann/json (MIT): the sequence files of liborvo_rhythms.
[ -f /usr/include/nlohmann/json.hpp ] || need+=(nlohmann-json3-dev)
command -v doxygen >/dev/null || need+=(doxygen)
# The format check of every component (ctest format) and `make format`.
command -v clang-format >/dev/null || need+=(clang-format)
# The macOS timer code is compiled with clang -fblocks against a dispatch stand-in.
command -v clang++ >/dev/null || need+=(clang)
[ -f /usr/include/Block.h ] || need+=(libblocksruntime-dev)
# make macos: npm fetches Zig (scripts/install-zig.sh); LLVM's lld links the
# dylibs, its nm, objdump and lipo read and join Mach-O files.
command -v npm >/dev/null || need+=(npm)
command -v ld64.lld >/dev/null || command -v ld64.lld-14 >/dev/null || need+=(lld)
command -v llvm-objdump >/dev/null || need+=(llvm)
# libFuzzer and the sanitizer runtimes of clang (`make fuzz`).
ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-*.a >/dev/null 2>&1 || need+=(libclang-rt-dev)
# zsh: the test of the zsh completion orvoctl writes (bash is there already).
command -v zsh >/dev/null || need+=(zsh)
# orvoctl panel: cpp-httplib (MIT) serves the page; its browser test runs
# Debian's chromium headless through puppeteer-core from npm (below).
[ -f /usr/include/httplib.h ] || need+=(libcpp-httplib-dev)
command -v chromium >/dev/null || need+=(chromium)
command -v node >/dev/null || need+=(nodejs)
# orvoctl plot renders PNG and PDF with rsvg-convert; its tests read the
# pictures back through poppler's pdftoppm and netpbm's pngtopnm.
command -v rsvg-convert >/dev/null || need+=(librsvg2-bin)
command -v pdftoppm >/dev/null || need+=(poppler-utils)
command -v pngtopnm >/dev/null || need+=(netpbm)
# Debian's pytest serves the system interpreter, which the Python tests use.
/usr/bin/python3 -c 'import pytest' 2>/dev/null || need+=(python3-pytest)
# pip, setuptools and wheel: the test that installs the package with pip.
/usr/bin/python3 -m pip --version >/dev/null 2>&1 || need+=(python3-pip)
/usr/bin/python3 -c 'import setuptools, wheel' 2>/dev/null || need+=(python3-setuptools python3-wheel)

if [ ${#need[@]} -gt 0 ]; then
  echo "installing: ${need[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${need[@]}"
fi

# The panel's browser test: puppeteer-core (no browser download) at the
# versions of its package-lock.json, in the test's own folder.
panel_test="$(dirname "$0")/../tools/panel/test"
if [ ! -d "$panel_test/node_modules/puppeteer-core" ]; then
  (cd "$panel_test" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
fi
