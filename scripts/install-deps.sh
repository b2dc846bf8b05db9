#!/usr/bin/env bash
# Installs everything cartpatch needs to build and test on Debian 12:
# the native toolchain and test libraries, the MinGW-w64 cross compiler for the
# 32-bit Windows program, Wine and a virtual X display to run it, the ARM
# assembler and emulator core for the console tests, git, whose last commit
# dates a release, and the Japanese locale under which Wine runs a program in
# code page 932. Safe to run again.
# With --fuzz, also clang and its libFuzzer runtime for scripts/fuzz.sh; the
# tests themselves never need clang.
set -euo pipefail

packages=(
    cmake g++ make pkg-config
    libgtest-dev libgmock-dev libbenchmark-dev
    g++-mingw-w64-i686 binutils-mingw-w64-i686
    wine wine32:i386 xvfb xauth xdotool x11-utils x11-apps imagemagick
    binutils-arm-none-eabi libmgba-dev
    time python3 git locales
)
if [ "${1:-}" = --fuzz ]; then
    packages+=(clang libclang-rt-14-dev)
fi

# Wine takes a program's ANSI code page from the locale: this one gives 932.
japanese_locale=ja_JP.UTF-8

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" dpkg --add-architecture i386
    "${sudo[@]}" apt-get update -q
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q "${missing[@]}" </dev/null
fi

if ! locale -a 2>/dev/null | grep -qix 'ja_JP\.utf-\?8'; then
    echo "Generating the locale $japanese_locale"
    echo "$japanese_locale UTF-8" | "${sudo[@]}" tee -a /etc/locale.gen >/dev/null
    "${sudo[@]}" locale-gen
fi
