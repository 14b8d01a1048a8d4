#!/usr/bin/env bash
# Configures and builds one build folder: scripts/build.sh DIR [extra cmake arguments].
# BUILD_TARGET="name ..." builds only those targets; BRISKLET_JOBS sets the parallel jobs (default: all
# cores).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$1
shift
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
# shellcheck disable=SC2086 # the target list is split into its names
cmake --build "$dir" -j"${BRISKLET_JOBS:-$(nproc)}" ${BUILD_TARGET:+--target $BUILD_TARGET}
