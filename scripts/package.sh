#!/usr/bin/env bash
# Makes the release files in dist/ (or the folder given):
#   brisklet_<version>_<arch>.deb     the Debian package, from a plain build in build/
#   Brisklet-<version>-windows.zip    win32/ and win64/Brisklet.dll (VST 2), win64/Brisklet.vst3 and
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
# VST 2 for both; VST 3 and CLAP for 64-bit hosts only.
for bits in 32 64; do
  toolchain=cmake/mingw-w64-$([ $bits = 32 ] && echo i686 || echo x86_64).cmake
  strip=$([ $bits = 32 ] && echo i686 || echo x86_64)-w64-mingw32-strip
  targets=Brisklet
  [ $bits = 32 ] || targets="Brisklet brisklet_vst3 brisklet_clap"
  BUILD_TARGET=$targets scripts/build.sh "build-win$bits" -DCMAKE_TOOLCHAIN_FILE="$toolchain"
  mkdir -p "$work/zip/win$bits"
  # Without the debugging information, which only a build tree needs.
  "$strip" -o "$work/zip/win$bits/Brisklet.dll" "build-win$bits/Brisklet.dll"
  if [ $bits = 64 ]; then
    module=Brisklet.vst3/Contents/x86_64-win/Brisklet.vst3
    mkdir -p "$work/zip/win64/$(dirname "$module")"
    "$strip" -o "$work/zip/win64/$module" "build-win64/$module"
    "$strip" -o "$work/zip/win64/Brisklet.clap" build-win64/Brisklet.clap
  fi
done
# Windows' Notepad wants its lines ended with CR LF.
sed 's/$/\r/' docs/README-Windows.txt >"$work/zip/README-Windows.txt"
sed 's/$/\r/' LICENSE >"$work/zip/LICENSE.txt"
sed 's/$/\r/' packaging/windows/THIRD-PARTY-NOTICES.txt >"$work/zip/THIRD-PARTY-NOTICES.txt"
zip=Brisklet-$version-windows.zip
(cd "$work/zip" && cmake -E tar cf "../$zip" --format=zip README-Windows.txt LICENSE.txt THIRD-PARTY-NOTICES.txt win32 win64)
mv "$work/$zip" "$dist"/

ls -l "$dist"/brisklet_"$version"_*.deb "$dist/$zip"
