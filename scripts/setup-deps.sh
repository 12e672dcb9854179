#!/bin/bash
# Installs what building and testing need on a Debian machine (as root):
# the native toolchain, clang-format and test libraries, clang with its sanitizer and
# libFuzzer runtimes (and llvm-symbolizer for readable findings), MinGW-w64
# (win32 threads), 64-bit Wine, Xvfb, Japanese-capable fonts, and valgrind and
# strace for the benchmarks. Does nothing when everything is already there.
set -euo pipefail

PACKAGES=(
  cmake g++ make python3 clang-format
  googletest libgtest-dev libbenchmark-dev
  clang libclang-rt-14-dev llvm-14
  g++-mingw-w64-x86-64-win32 binutils-mingw-w64-x86-64
  wine wine64 xvfb xauth x11-utils
  fonts-noto-cjk fonts-ipafont-gothic
  valgrind strace
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
