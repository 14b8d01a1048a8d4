#!/usr/bin/env bash
# Runs the editor's tests in a Win32 host window under Wine, on a private Xvfb display, for each
# DLL:
#   scripts/test-windows-editor.sh [win32|win64]... [LINUX_BUILD_DIR]
# win32 is the cross build in build-win32, win64 the one in build-win64 (built here if needed);
# naming neither does both. LINUX_BUILD_DIR, a built Linux tree, draws the Linux panel pictures
# that the window's pixels are compared with. One 64-bit Wine prefix for all of them, made fresh
# in a temporary folder, one wineserver for the run; the tests run one at a time, as they share
# the display's pointer.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/windows-env.sh "$@"

work=$(mktemp -d "${TMPDIR:-/tmp}/brisklet-wine-display.XXXXXX")
unset WAYLAND_DISPLAY
xvfb=""
stop() {
  stop_wine
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap stop EXIT

# Xvfb picks a free display number and writes it to the pipe.
exec {displayfd}<> <(:)
Xvfb -displayfd "$displayfd" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
read -r -t 10 -u "$displayfd" number || { cat "$work/xvfb.log"; echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$number

start_wine "$work/prefix"

for arch in "${windows_arches[@]}"; do
  echo "== $arch: build-$arch, the editor in a host window"
  build_windows "$arch"
  (cd "build-$arch" && ctest --output-on-failure -L display)
  check_wine_temp_empty "$WINEPREFIX"
done
