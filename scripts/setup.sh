#!/usr/bin/env bash
# Installs the Debian packages that building, testing and comparing Brisklet need.
# scripts/setup.sh windows also installs the MinGW-w64 cross compiler and Wine (32-bit) for the
# Windows DLL and its tests.
set -euo pipefail

packages=(
  cmake g++ g++-multilib make pkg-config
  libgtest-dev libbenchmark-dev libcli11-dev
  libsndfile1-dev
  libcairo2-dev libx11-dev libxtst-dev fonts-liberation2 xvfb
  librtaudio-dev librtmidi-dev libjack-jackd2-dev libasound2-dev jackd2
  amsynth dpf-plugins-vst zynaddsubfx-vst
)
if [ "${1:-}" = windows ]; then
  # GoogleTest's sources are cross-built for the Windows tests; wine32 runs 32-bit programs.
  packages+=(g++-mingw-w64-i686-posix binutils-mingw-w64-i686 googletest wine wine32:i386)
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
