#!/usr/bin/env bash
# The Debian package made from the build holds every format the build made, one copy of each
# library, the desktop files, control fields as Debian wants them, and passes lintian --pedantic
# without a tag (overridden tags carry their reason in the package).
#   check_package.sh BUILD_DIR VERSION
set -euo pipefail
build=$1
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "$*"; exit 1; }

cpack --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
package=$work/brisklet_${version}_$(dpkg --print-architecture).deb
[ -f "$package" ] || fail "no $(basename "$package") made: $(ls "$work")"
root=$work/root
dpkg-deb -x "$package" "$root"

# Every format the build made, where its hosts look.
expect=(usr/bin/brisklet usr/lib/vst/Brisklet.so usr/share/man/man1/brisklet.1.gz
        usr/share/doc/brisklet/copyright usr/share/doc/brisklet/changelog.gz usr/share/doc/brisklet/README.Debian
        usr/share/applications/brisklet.desktop usr/share/icons/hicolor/scalable/apps/brisklet.svg
        usr/share/metainfo/com.tolvix.brisklet.metainfo.xml usr/share/metainfo/com.tolvix.brisklet.vst.metainfo.xml)
provides=(vst-plugin)
if [ -d "$build/Brisklet.lv2" ]; then
  expect+=(usr/lib/lv2/Brisklet.lv2/manifest.ttl usr/lib/lv2/Brisklet.lv2/Brisklet_dsp.so
           usr/share/metainfo/com.tolvix.brisklet.lv2.metainfo.xml)
  provides+=(lv2-plugin)
  [ "$(readlink "$root/usr/lib/lv2/Brisklet.lv2/Brisklet.so")" = ../../vst/Brisklet.so ] ||
    fail "the LV2 bundle's Brisklet.so is not a link to ../../vst/Brisklet.so"
fi
if [ -d "$build/Brisklet.vst3" ]; then
  expect+=(usr/lib/vst3/Brisklet.vst3/Contents/x86_64-linux/Brisklet.so usr/share/metainfo/com.tolvix.brisklet.vst3.metainfo.xml)
  provides+=(vst3-plugin)
fi
if [ -e "$build/Brisklet.clap" ]; then
  expect+=(usr/lib/clap/Brisklet.clap usr/share/metainfo/com.tolvix.brisklet.clap.metainfo.xml)
  provides+=(clap-plugin)
fi
for size in 48 128 256; do
  icon=usr/share/icons/hicolor/${size}x${size}/apps/brisklet.png
  expect+=("$icon")
  [ -f "$root/$icon" ] && { file "$root/$icon" | grep -q "PNG image data, $size x $size," || fail "$icon: $(file -b "$root/$icon")"; }
done
for path in "${expect[@]}"; do [ -e "$root/$path" ] || fail "not in the package: /$path"; done
# Only the package's own documents: no developer README, no bare licence beside the copyright file.
for path in usr/share/doc/brisklet/README.md usr/share/doc/brisklet/LICENSE; do
  [ ! -e "$root/$path" ] || fail "in the package: /$path"
done

# One copy of each library and program.
duplicates=$(cd "$root" && find . -type f -exec md5sum {} + | sort | uniq -w32 -D)
[ -z "$duplicates" ] || fail "files held twice: $duplicates"
for binary in usr/lib/vst/Brisklet.so usr/bin/brisklet; do
  file "$root/$binary" | grep -q ", stripped" || fail "/$binary is not stripped"
done

# The desktop files, as the desktop's tools read them.
desktop-file-validate "$root/usr/share/applications/brisklet.desktop"
appstreamcli validate --no-net --pedantic "$root"/usr/share/metainfo/*.xml >"$work/appstream.log" 2>&1 ||
  { cat "$work/appstream.log"; exit 1; }

field() { dpkg-deb -f "$package" "$1"; }
check() {
  [[ "$(field "$1")" =~ $2 ]] || fail "control field $1 is '$(field "$1")', wanted /$2/"
}
check Package '^brisklet$'
check Version "^${version//./\\.}\$"
check Architecture "^$(dpkg --print-architecture)\$"
check Section '^sound$'
check Maintainer '^[^<]+ <[^>]+@[^>]+>$'
check Depends 'libc6 \(>= [0-9.]+\)'  # computed from the libraries
check Depends 'libcairo2'
check Description '^eight-voice polyphonic'
for p in "${provides[@]}"; do check Provides "(^|, )$p(,|$)"; done
[ -z "$(dpkg-deb --ctrl-tarfile "$package" | tar t | grep -e postinst -e postrm -e preinst -e prerm)" ] ||
  fail "the package has maintainer scripts"
# The changelog's latest entry is this version.
gunzip -c "$root/usr/share/doc/brisklet/changelog.gz" >"$work/changelog"
[ "$(dpkg-parsechangelog -l "$work/changelog" -S Version)" = "$version" ] ||
  fail "the changelog's latest entry is $(dpkg-parsechangelog -l "$work/changelog" -S Version), not $version"

# lintian leaves a cache file of its own in the temporary folder: give it one that goes with ours.
mkdir "$work/tmp"
TMPDIR=$work/tmp lintian --pedantic -I --fail-on error,warning,info,pedantic "$package" >"$work/lintian.log" 2>&1 ||
  { cat "$work/lintian.log"; exit 1; }
grep -v '^running with root' "$work/lintian.log" || true
echo "$(basename "$package"): ${#expect[@]} files checked, provides ${provides[*]}; lintian --pedantic reports nothing"
