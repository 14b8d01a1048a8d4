#!/usr/bin/env bash
# cmake --install into a fresh prefix puts the files where hosts and users look, and the installed
# brisklet plays the demo through the installed plug-in to the same samples as the build tree's.
#   check_install.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

cmake --install "$build" --prefix "$prefix" >/dev/null
# The LV2 and VST 3 bundles are checked where the build makes them.
listed=$(cd "$prefix" && find . -type f ! -path './lib/lv2/*' ! -path './lib/vst3/*' | sort)
expected=$(printf '%s\n' ./bin/brisklet ./lib/clap/Brisklet.clap ./lib/vst/Brisklet.so ./share/doc/brisklet/LICENSE \
  ./share/doc/brisklet/README.md ./share/man/man1/brisklet.1.gz | sort)
if [ "$listed" != "$expected" ]; then
  echo "installed files:"; echo "$listed"; echo "expected:"; echo "$expected"; exit 1
fi
if [ -d "$build/Brisklet.lv2" ] && [ ! -f "$prefix/lib/lv2/Brisklet.lv2/manifest.ttl" ]; then
  echo "the LV2 bundle is not installed in lib/lv2"; exit 1
fi
if [ -d "$build/Brisklet.vst3" ] && [ ! -f "$prefix/lib/vst3/Brisklet.vst3/Contents/x86_64-linux/Brisklet.so" ]; then
  echo "the VST 3 bundle is not installed in lib/vst3"; exit 1
fi

cd "$work"
"$prefix/bin/brisklet" info | grep -qx "Plug-in: *$prefix/lib/vst/Brisklet.so" ||
  { echo "the installed brisklet does not load the installed plug-in:"; "$prefix/bin/brisklet" info | head -1; exit 1; }
"$prefix/bin/brisklet" render -o installed.wav >/dev/null
"$build/brisklet" render -o built.wav >/dev/null
cmp installed.wav built.wav
echo "installed: $(echo "$listed" | wc -l) files; the demo renders the same samples"
