#!/usr/bin/env bash
# Installs the Debian packages that building, testing, comparing and packaging Brisklet need.
# scripts/setup.sh windows also installs the MinGW-w64 cross compilers and Wine (32-bit and
# 64-bit) for the Windows DLLs and their tests.
set -euo pipefail

packages=(
  cmake g++ g++-multilib make pkg-config
  libgtest-dev libbenchmark-dev libcli11-dev
  libsndfile1-dev
  libcairo2-dev libx11-dev libxtst-dev fonts-liberation2 xvfb zlib1g-dev
  lv2-dev
  librtaudio-dev librtmidi-dev libjack-jackd2-dev libasound2-dev jackd2
  jalv
  amsynth dpf-plugins-vst zynaddsubfx-vst
  dpkg-dev lintian file
  sordi lilv-utils liblilv-dev
  clang libclang-rt-14-dev
  qtractor
  ardour
  imagemagick xdotool x11-utils x11-xserver-utils  # scripts/ardour-gui-check.sh
)
if [ "${1:-}" = windows ]; then
  # GoogleTest's sources are cross-built for the Windows tests; wine64 runs 64-bit programs and
  # wine32 the 32-bit ones, in the same 64-bit prefix.
  packages+=(g++-mingw-w64-i686-posix binutils-mingw-w64-i686 g++-mingw-w64-x86-64-posix
             binutils-mingw-w64-x86-64 googletest wine wine32:i386 wine64 libz-mingw-w64-dev)
fi

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [[ " ${missing[*]} " == *":i386 "* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    $sudo dpkg --add-architecture i386
  fi
  $sudo apt-get update -qq
  # Through env, so that sudo keeps it: jackd2 asks a debconf question otherwise.
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
fi
