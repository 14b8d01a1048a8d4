#!/usr/bin/env bash
# Runs the editor's tests in a Win32 host window under Wine, on a private Xvfb display:
#   scripts/test-windows-editor.sh [BUILD_DIR [LINUX_BUILD_DIR]]
# BUILD_DIR is the cross build (built here if needed); LINUX_BUILD_DIR, a built Linux tree, draws
# the Linux panel pictures that the window's pixels are compared with. One Wine prefix for all
# of them, made fresh in a temporary folder, one wineserver for the run; the tests run one at a
# time, as they share the display's pointer.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-win32}
linux=${2:-}

work=$(mktemp -d "${TMPDIR:-/tmp}/brisklet-wine-display.XXXXXX")
export WINEPREFIX=$work/prefix
mkdir -p "$WINEPREFIX"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=,winemenubuilder.exe=d"
unset WAYLAND_DISPLAY
xvfb=""
# shellcheck source=scripts/wine-prefix.sh
. scripts/wine-prefix.sh
stop() {
  stop_wine_prefix "$WINEPREFIX"
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap stop EXIT

# Xvfb picks a free display number and writes it to the pipe.
exec {displayfd}<> <(:)
Xvfb -displayfd "$displayfd" -screen 0 640x480x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
read -r -t 10 -u "$displayfd" number || { cat "$work/xvfb.log"; echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$number

wineserver -p
wineboot -i >/dev/null 2>&1

scripts/build.sh "$dir" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake \
  ${linux:+-DBRISKLET_LINUX_BUILD="$PWD/$linux"}
(cd "$dir" && ctest --output-on-failure -L display)
check_wine_temp_empty "$WINEPREFIX"
