#!/usr/bin/env bash
# Makes the release files in dist/ (or the folder given):
#   brisklet_<version>_<arch>.deb     the Debian package, from a plain build in build/
#   Brisklet-<version>-windows.zip    win32/ and win64/Brisklet.dll (VST 2) and Brisklet.vst3, and
#                                     win64/Brisklet.clap, cross-built in build-win32 and
#                                     build-win64, with README-Windows.txt, the licence and the
#                                     notices of the runtime libraries linked into them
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
# VST 2 and VST 3 for both; CLAP for 64-bit hosts only. Each VST 3 bundle is the folder a user
# copies whole.
for bits in 32 64; do
  cpu=$([ $bits = 32 ] && echo i686 || echo x86_64)
  strip=$cpu-w64-mingw32-strip
  targets="Brisklet brisklet_vst3"
  [ $bits = 32 ] || targets="$targets brisklet_clap"
  BUILD_TARGET=$targets scripts/build.sh "build-win$bits" -DCMAKE_TOOLCHAIN_FILE="cmake/mingw-w64-$cpu.cmake"
  mkdir -p "$work/zip/win$bits"
  # Without the debugging information, which only a build tree needs.
  "$strip" -o "$work/zip/win$bits/Brisklet.dll" "build-win$bits/Brisklet.dll"
  module=Brisklet.vst3/Contents/$([ $bits = 32 ] && echo x86-win || echo x86_64-win)/Brisklet.vst3
  mkdir -p "$(dirname "$work/zip/win$bits/$module")"
  "$strip" -o "$work/zip/win$bits/$module" "build-win$bits/$module"
  [ $bits = 32 ] || "$strip" -o "$work/zip/win64/Brisklet.clap" build-win64/Brisklet.clap
done
# Windows' Notepad wants its lines ended with CR LF.
sed 's/$/\r/' docs/README-Windows.txt >"$work/zip/README-Windows.txt"
sed 's/$/\r/' LICENSE >"$work/zip/LICENSE.txt"
sed 's/$/\r/' packaging/windows/THIRD-PARTY-NOTICES.txt >"$work/zip/THIRD-PARTY-NOTICES.txt"
zip=Brisklet-$version-windows.zip
(cd "$work/zip" && cmake -E tar cf "../$zip" --format=zip README-Windows.txt LICENSE.txt THIRD-PARTY-NOTICES.txt win32 win64)
mv "$work/$zip" "$dist"/

ls -l "$dist"/brisklet_"$version"_*.deb "$dist/$zip"
