#!/usr/bin/env bash
# The Debian package made from the build holds the installed files under /usr, control fields as
# Debian wants them, and passes lintian without an error.
#   check_package.sh BUILD_DIR VERSION
set -euo pipefail
build=$1
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cpack --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
package=$work/brisklet_${version}_$(dpkg --print-architecture).deb
[ -f "$package" ] || { echo "no $(basename "$package") made:"; ls "$work"; exit 1; }

dpkg-deb -x "$package" "$work/root"
listed=$(cd "$work/root" && find . -type f ! -path './usr/lib/lv2/*' ! -path './usr/lib/vst3/*' | sort)
expected=$(printf '%s\n' ./usr/bin/brisklet ./usr/lib/clap/Brisklet.clap ./usr/lib/vst/Brisklet.so ./usr/share/doc/brisklet/LICENSE \
  ./usr/share/doc/brisklet/README.md ./usr/share/doc/brisklet/changelog.gz \
  ./usr/share/doc/brisklet/copyright ./usr/share/man/man1/brisklet.1.gz | sort)
if [ "$listed" != "$expected" ]; then
  echo "packaged files:"; echo "$listed"; echo "expected:"; echo "$expected"; exit 1
fi
if [ -d "$build/Brisklet.lv2" ] && [ ! -f "$work/root/usr/lib/lv2/Brisklet.lv2/manifest.ttl" ]; then
  echo "the LV2 bundle is not packaged in /usr/lib/lv2"; exit 1
fi
if [ -d "$build/Brisklet.vst3" ] && [ ! -f "$work/root/usr/lib/vst3/Brisklet.vst3/Contents/x86_64-linux/Brisklet.so" ]; then
  echo "the VST 3 bundle is not packaged in /usr/lib/vst3"; exit 1
fi
file "$work/root/usr/lib/vst/Brisklet.so" | grep -q ", stripped" || { echo "Brisklet.so is not stripped"; exit 1; }

field() { dpkg-deb -f "$package" "$1"; }
check() {
  [[ "$(field "$1")" =~ $2 ]] || { echo "control field $1 is '$(field "$1")', wanted /$2/"; exit 1; }
}
check Package '^brisklet$'
check Version "^${version//./\\.}\$"
check Architecture "^$(dpkg --print-architecture)\$"
check Section '^sound$'
check Maintainer '^[^<]+ <[^>]+@[^>]+>$'
check Depends 'libc6 \(>= [0-9.]+\)'  # computed from the libraries
check Depends 'libcairo2'
check Description '^eight-voice polyphonic'

# lintian leaves a cache file of its own in the temporary folder: give it one that goes with ours.
mkdir "$work/tmp"
TMPDIR=$work/tmp lintian --fail-on error "$package" >"$work/lintian.log" 2>&1 || { cat "$work/lintian.log"; exit 1; }
grep -v '^running with root' "$work/lintian.log" || true
echo "$(basename "$package"): $(echo "$listed" | wc -l) files, lintian reports no error"
