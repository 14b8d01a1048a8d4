#!/usr/bin/env bash
# Sets up, builds, and renders the built-in demo through the plug-in into demo.wav.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh build
build/brisklet render -o demo.wav "$@"
