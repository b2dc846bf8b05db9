#!/usr/bin/env bash
# Installs everything cartpatch needs to build and test on Debian 12:
# the native toolchain and test libraries, the MinGW-w64 cross compiler for the
# 32-bit Windows program, Wine and a virtual X display to run it, the ARM
# assembler and emulator core for the console tests, and git, whose last
# commit dates a release. Safe to run again.
# With --fuzz, also clang and its libFuzzer runtime for scripts/fuzz.sh; the
# tests themselves never need clang.
set -euo pipefail

packages=(
    cmake g++ make pkg-config
    libgtest-dev libgmock-dev libbenchmark-dev
    g++-mingw-w64-i686 binutils-mingw-w64-i686
    wine wine32:i386 xvfb xauth xdotool x11-utils x11-apps imagemagick
    binutils-arm-none-eabi libmgba-dev
    time python3 git
)
if [ "${1:-}" = --fuzz ]; then
    packages+=(clang libclang-rt-14-dev)
fi

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" dpkg --add-architecture i386
"${sudo[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q "${missing[@]}" </dev/null
