#!/usr/bin/env bash
# Cross-builds Brisklet.dll for 32-bit and 64-bit Windows, with their tests, and runs each DLL's
# whole suite under Wine:
#   scripts/test-windows.sh [win32|win64]... [LINUX_BUILD_DIR]
# win32 builds in build-win32, win64 in build-win64; naming neither does both. LINUX_BUILD_DIR, a
# built Linux tree, adds the test that each DLL renders the same samples as the Linux library and
# a bench of the Linux library and the DLLs side by side (`brisklet bench`'s workloads). Wine runs
# in one fresh 64-bit prefix in a temporary folder, without a display, with one wineserver kept up
# for the whole run and stopped at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/windows-env.sh "$@"
jobs=${BRISKLET_JOBS:-$(nproc)}

work=$(mktemp -d "${TMPDIR:-/tmp}/brisklet-wine.XXXXXX")
unset DISPLAY WAYLAND_DISPLAY
stop() {
  stop_wine
  rm -rf "$work"
}
trap stop EXIT
start_wine "$work/prefix"

for arch in "${windows_arches[@]}"; do
  echo "== $arch: build-$arch"
  build_windows "$arch"
  (cd "build-$arch" && ctest --output-on-failure -j"$jobs")
  check_wine_temp_empty "$WINEPREFIX"
done

if [ -n "$linux" ]; then
  # Each host prints one row per workload (name, best, median). The three take turns, three
  # times over, so that a busy moment of the machine falls on no one of them alone; each keeps
  # its lowest best and lowest median.
  echo "== bench: time inside the plug-in per frame, best / median, the Linux library and the DLLs under Wine"
  # Run in the temporary folder, where the plug-ins' debug.log lands.
  bench() {  # COLUMN COMMAND...: the command's rows added to the column's file
    local column=$1
    shift
    (cd "$work" && "$@") >>"$work/$column" 2>>"$work/bench.log" || { cat "$work/bench.log" >&2; exit 1; }
  }
  linux_host=$(realpath "$linux")
  columns=(Brisklet.so "${windows_arches[@]}")
  for turn in 1 2 3; do
    bench Brisklet.so "$linux_host/tests/cross/cross_host" bench "$linux_host/Brisklet.so"
    for arch in "${windows_arches[@]}"; do
      bench "$arch" wine "$PWD/build-$arch/tests/cross/cross_host.exe" bench "Z:$PWD/build-$arch/Brisklet.dll"
    done
  done
  head -1 "$work/bench.log" | sed 's/^[^:]*: /  /;s/$/, three turns each/'
  printf '%-10s' workload
  for column in "${columns[@]}"; do
    case "$column" in
      win32) printf '  %-22s' "Brisklet.dll (32-bit)" ;;
      win64) printf '  %-22s' "Brisklet.dll (64-bit)" ;;
      *) printf '  %-22s' "Brisklet.so (64-bit)" ;;
    esac
  done
  echo
  (cd "$work" && awk -F'\t' '
    { sub(/\r$/, "") }
    !seen[$1]++ { order[++n] = $1 }
    { key = FILENAME SUBSEP $1
      if (!(key in best) || $2 < best[key]) best[key] = $2
      if (!(key in median) || $3 < median[key]) median[key] = $3 }
    END {
      for (i = 1; i <= n; ++i) {
        printf "%-10s", order[i]
        for (c = 1; c < ARGC; ++c) printf "  %-22s", sprintf("%.2f / %.2f ns", best[ARGV[c] SUBSEP order[i]], median[ARGV[c] SUBSEP order[i]])
        print ""
      }
    }' "${columns[@]}")
fi
