#!/usr/bin/env bash
# Makes the release files in dist/ (or the folder given):
#   brisklet_<version>_<arch>.deb     the Debian package, from a plain build in build/
#   Brisklet-<version>-windows.zip    win32/ and win64/Brisklet.dll, cross-built in build-win32 and
#                                     build-win64, with README-Windows.txt and the licence
set -euo pipefail
cd "$(dirname "$0")/.."
dist=${1:-dist}
scripts/setup.sh windows
mkdir -p "$dist"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "== Debian package"
scripts/build.sh build
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/CMakeCache.txt)
cpack --config build/CPackConfig.cmake -B "$work/deb" >/dev/null
mv "$work"/deb/brisklet_*.deb "$dist"/

echo "== Windows zip"
for bits in 32 64; do
  toolchain=cmake/mingw-w64-$([ $bits = 32 ] && echo i686 || echo x86_64).cmake
  BUILD_TARGET=Brisklet scripts/build.sh "build-win$bits" -DCMAKE_TOOLCHAIN_FILE="$toolchain"
  mkdir -p "$work/zip/win$bits"
  # Without the debugging information, which only a build tree needs.
  "$([ $bits = 32 ] && echo i686 || echo x86_64)-w64-mingw32-strip" -o "$work/zip/win$bits/Brisklet.dll" \
    "build-win$bits/Brisklet.dll"
done
# Beside each DLL its VST 3 bundle (the folder a user copies whole); the CLAP file is 64-bit only.
for bits in 32 64; do
  cpu=$([ $bits = 32 ] && echo i686 || echo x86_64)
  module=Brisklet.vst3/Contents/$([ $bits = 32 ] && echo x86-win || echo x86_64-win)/Brisklet.vst3
  BUILD_TARGET="brisklet_vst3$([ $bits = 64 ] && echo " brisklet_clap")" scripts/build.sh "build-win$bits" \
    -DCMAKE_TOOLCHAIN_FILE="cmake/mingw-w64-$cpu.cmake"
  mkdir -p "$(dirname "$work/zip/win$bits/$module")"
  "$cpu-w64-mingw32-strip" -o "$work/zip/win$bits/$module" "build-win$bits/$module"
done
x86_64-w64-mingw32-strip -o "$work/zip/win64/Brisklet.clap" build-win64/Brisklet.clap
# Windows' Notepad wants its lines ended with CR LF.
sed 's/$/\r/' docs/README-Windows.txt >"$work/zip/README-Windows.txt"
sed 's/$/\r/' LICENSE >"$work/zip/LICENSE.txt"
zip=Brisklet-$version-windows.zip
(cd "$work/zip" && cmake -E tar cf "../$zip" --format=zip README-Windows.txt LICENSE.txt win32 win64)
mv "$work/$zip" "$dist"/

ls -l "$dist"/brisklet_"$version"_*.deb "$dist/$zip"
