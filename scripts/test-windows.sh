#!/usr/bin/env bash
# Cross-builds Brisklet.dll and its tests and runs them under Wine:
#   scripts/test-windows.sh [BUILD_DIR [LINUX_BUILD_DIR]]
# LINUX_BUILD_DIR, a built Linux tree, adds the test that both libraries render the same samples
# and the bench figures of both (`brisklet bench`'s workload). Wine runs in a fresh prefix in a temporary folder, without a
# display, with one wineserver kept up for the whole run and stopped at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-win32}
linux=${2:-}
jobs=${BRISKLET_JOBS:-$(nproc)}

WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/brisklet-wine.XXXXXX")
export WINEPREFIX
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=,winemenubuilder.exe=d"
unset DISPLAY WAYLAND_DISPLAY
# shellcheck source=scripts/wine-prefix.sh
. scripts/wine-prefix.sh
trap 'stop_wine_prefix "$WINEPREFIX"' EXIT

wineserver -p
wineboot -i >/dev/null 2>&1

scripts/build.sh "$dir" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake \
  ${linux:+-DBRISKLET_LINUX_BUILD="$PWD/$linux"}
(cd "$dir" && ctest --output-on-failure -j"$jobs")
check_wine_temp_empty "$WINEPREFIX"

if [ -n "$linux" ]; then
  echo "== bench: the Linux library and the DLL under Wine on one workload"
  "$linux/tests/cross/cross_host" bench "$linux/Brisklet.so"
  wine "$dir/tests/cross/cross_host.exe" bench "Z:$PWD/$dir/Brisklet.dll"
fi
