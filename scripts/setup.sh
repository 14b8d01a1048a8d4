#!/usr/bin/env bash
# Installs the Debian packages that building, testing and comparing Brisklet need.
set -euo pipefail

packages=(
  cmake g++ g++-multilib make pkg-config
  libgtest-dev libbenchmark-dev libcli11-dev
  libsndfile1-dev
  libcairo2-dev libx11-dev libxtst-dev fonts-liberation2 xvfb
  amsynth dpf-plugins-vst zynaddsubfx-vst
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
