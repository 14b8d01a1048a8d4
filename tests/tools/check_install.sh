#!/usr/bin/env bash
# cmake --install into a fresh prefix puts the files where hosts and users look; hosts find each
# format there when told the prefix's folder (lv2ls, lv2info and Ardour's VST 2 and VST 3
# scanners, Qtractor's for CLAP, where they are installed and the format is built; each is skipped
# otherwise); the installed brisklet plays the demo through the installed plug-in to the same
# samples as the build tree's, and the LV2 bundle's link to it finds the factory programs.
#   check_install.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
fail() { echo "$*"; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
# The format bundles are checked below, and only where the build makes them.
listed=$(cd "$prefix" && find . -type f ! -path './lib/lv2/*' ! -path './lib/vst3/*' ! -path './lib/clap/*' | sort)
expected=$(printf '%s\n' ./bin/brisklet ./lib/vst/Brisklet.so ./share/doc/brisklet/LICENSE \
  ./share/doc/brisklet/README.md ./share/man/man1/brisklet.1.gz ./share/applications/brisklet.desktop \
  ./share/icons/hicolor/{48x48,128x128,256x256}/apps/brisklet.png ./share/icons/hicolor/scalable/apps/brisklet.svg \
  ./share/metainfo/com.tolvix.brisklet.metainfo.xml ./share/metainfo/com.tolvix.brisklet.vst.metainfo.xml \
  $([ -d "$build/Brisklet.lv2" ] && echo ./share/metainfo/com.tolvix.brisklet.lv2.metainfo.xml) \
  $([ -d "$build/Brisklet.vst3" ] && echo ./share/metainfo/com.tolvix.brisklet.vst3.metainfo.xml) \
  $([ -e "$build/Brisklet.clap" ] && echo ./share/metainfo/com.tolvix.brisklet.clap.metainfo.xml) | sort)
[ "$listed" = "$expected" ] || fail "installed files:"$'\n'"$listed"$'\n'"expected:"$'\n'"$expected"

cd "$work"
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_CACHE_HOME=$work/home/.cache
mkdir -p "$HOME"
# (Each command's whole output is read before grep: grep -q would end a pipe early.)
grep -qx "Plug-in: *$prefix/lib/vst/Brisklet.so" <<<"$("$prefix/bin/brisklet" info)" ||
  fail "the installed brisklet does not load the installed plug-in: $("$prefix/bin/brisklet" info | head -1)"
"$prefix/bin/brisklet" render -o installed.wav >/dev/null
"$build/brisklet" render -o built.wav >/dev/null
cmp installed.wav built.wav
hosts="brisklet"

if command -v /usr/lib/ardour7/ardour-vst-scanner >/dev/null; then
  LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst-scanner -f "$prefix/lib/vst/Brisklet.so" >scan.log 2>&1 &&
    grep -q "Found Plugin: '1LKB' Brisklet" scan.log || { cat scan.log; fail "Ardour's VST 2 scanner does not list Brisklet"; }
  hosts+=", Ardour's VST 2 scanner"
fi

if [ -d "$build/Brisklet.lv2" ]; then
  bundle=$prefix/lib/lv2/Brisklet.lv2
  [ "$(readlink "$bundle/Brisklet.so")" = ../../vst/Brisklet.so ] || fail "the bundle's Brisklet.so is not a link to the VST 2 library"
  # Loaded by the link's name, the library finds its factory programs.
  grep -q "Space Chorus" <<<"$("$prefix/bin/brisklet" info --plugin "$bundle/Brisklet.so")" ||
    fail "the bundle's Brisklet.so has no factory programs"
  if command -v lv2ls >/dev/null; then
    grep -qx "urn:tolvix:brisklet" <<<"$(LV2_PATH=$prefix/lib/lv2 lv2ls)" || fail "lv2ls does not list urn:tolvix:brisklet"
    grep -q "Space Chorus" <<<"$(LV2_PATH=$prefix/lib/lv2 lv2info urn:tolvix:brisklet)" || fail "lv2info shows no factory presets"
    # A host that makes an instance, through the link, and plays it.
    LV2_PATH=$prefix/lib/lv2 lv2bench -n 4096 urn:tolvix:brisklet >lv2bench.log 2>&1 ||
      { cat lv2bench.log; fail "lv2bench could not play the installed Brisklet.lv2"; }
    hosts+=", lv2ls, lv2info, lv2bench"
  fi
fi

if [ -d "$build/Brisklet.vst3" ]; then
  [ -f "$prefix/lib/vst3/Brisklet.vst3/Contents/x86_64-linux/Brisklet.so" ] || fail "the VST 3 bundle is not in lib/vst3"
  if command -v /usr/lib/ardour7/ardour-vst3-scanner >/dev/null; then
    LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -f "$prefix/lib/vst3/Brisklet.vst3" >scan3.log 2>&1 &&
      grep -q "Brisklet" scan3.log || { cat scan3.log; fail "Ardour's VST 3 scanner does not list Brisklet"; }
    hosts+=", Ardour's VST 3 scanner"
  fi
fi

if [ -e "$build/Brisklet.clap" ]; then
  [ -f "$prefix/lib/clap/Brisklet.clap" ] || fail "Brisklet.clap is not in lib/clap"
  scanner=/usr/lib/x86_64-linux-gnu/qtractor/qtractor_plugin_scan
  if [ -x "$scanner" ]; then
    # Qtractor's scanner reads "TYPE:PATH" lines and answers with what it found in each.
    echo "CLAP:$prefix/lib/clap/Brisklet.clap" | QT_QPA_PLATFORM=offscreen "$scanner" >scanclap.log 2>&1 &&
      grep -q "^CLAP|Brisklet|" scanclap.log || { cat scanclap.log; fail "Qtractor's scanner does not list Brisklet.clap"; }
    hosts+=", Qtractor's CLAP scanner"
  fi
fi
echo "installed: $(echo "$listed" | wc -l) files besides the bundles; found by $hosts; the demo renders the same samples"
