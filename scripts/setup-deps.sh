#!/bin/bash
# Installs what building and testing need on a Debian machine (as root):
# the native toolchain and test libraries, clang with its sanitizer and
# libFuzzer runtimes (and llvm-symbolizer for readable findings), MinGW-w64,
# 64-bit Wine, Xvfb and Japanese-capable fonts. Does nothing when everything
# is already there.
set -euo pipefail

PACKAGES=(
  cmake g++ make python3
  googletest libgtest-dev libbenchmark-dev
  clang libclang-rt-14-dev llvm-14
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  wine wine64 xvfb xauth x11-utils
  fonts-noto-cjk fonts-ipafont-gothic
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
