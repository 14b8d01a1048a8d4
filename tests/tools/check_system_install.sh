#!/usr/bin/env bash
# The Debian package installed on this machine by dpkg, found by the hosts in the system's folders
# with no path setting, used by root (who may write anywhere), then purged: nothing of it is left
# under /usr. It installs a package, so it runs only when asked (BRISKLET_SYSTEM_TESTS=1, as root,
# where no brisklet package is installed already); otherwise it reports itself skipped (77).
#   BRISKLET_SYSTEM_TESTS=1 check_system_install.sh BUILD_DIR VERSION
set -euo pipefail
build=$(cd "$1" && pwd)
version=$2
skip() { echo "skipped: $*"; exit 77; }
fail() { echo "$*"; exit 1; }
[ "${BRISKLET_SYSTEM_TESTS:-}" = 1 ] || skip "installs a package on this machine: set BRISKLET_SYSTEM_TESTS=1"
[ "$(id -u)" -eq 0 ] || skip "dpkg -i needs root"
status=$(dpkg-query -W -f='${Status}' brisklet 2>/dev/null || true)
[[ "$status" != *" installed" ]] || skip "a brisklet package is installed already"

work=$(mktemp -d)
installed=""
finish() {
  [ -z "$installed" ] || dpkg --purge brisklet >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap finish EXIT

cpack --config "$build/CPackConfig.cmake" -B "$work/deb" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
package=$work/deb/brisklet_${version}_$(dpkg --print-architecture).deb
# The folders the package puts files in, as they are before it comes.
folders=$(dpkg-deb -c "$package" | awk '{print substr($6, 2)}' | xargs -n1 dirname | sort -u)
listing() { for f in $folders; do [ ! -d "$f" ] || find "$f" -maxdepth 1 -mindepth 1; done | sort; }
# The desktop's caches, which dpkg's triggers rebuild after any package with icons or entries.
caches='/(icon-theme\.cache|mimeinfo\.cache)$'
before=$(listing | grep -Ev "$caches" || true)

installed=yes
dpkg -i "$package" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -i failed"; }

# Used as root, from a folder of its own (debug.log lands in the current folder).
mkdir "$work/use" && cd "$work/use"
export HOME=$work/use XDG_CONFIG_HOME=$work/use/.config XDG_CACHE_HOME=$work/use/.cache
[ "$(brisklet --version)" = "brisklet $version" ] || fail "brisklet --version: $(brisklet --version)"
grep -qx "Plug-in: */usr/lib/vst/Brisklet.so" <<<"$(brisklet info)" || fail "brisklet does not play /usr/lib/vst/Brisklet.so"
brisklet render -o demo.wav >/dev/null
grep -qx "urn:tolvix:brisklet" <<<"$(lv2ls)" || fail "lv2ls does not list urn:tolvix:brisklet"
grep -q "Space Chorus" <<<"$(lv2info urn:tolvix:brisklet)" || fail "lv2info shows no factory presets"
# An LV2 host that makes an instance and plays it.
lv2bench -n 4096 urn:tolvix:brisklet >lv2bench.log 2>&1 || { cat lv2bench.log; fail "lv2bench could not play Brisklet.lv2"; }
found="brisklet, lv2ls, lv2info, lv2bench"
if [ -x /usr/lib/ardour7/ardour-vst-scanner ]; then
  LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst-scanner -f /usr/lib/vst/Brisklet.so >scan.log 2>&1 &&
    grep -q "Found Plugin: '1LKB' Brisklet" scan.log || { cat scan.log; fail "Ardour's VST 2 scanner does not list Brisklet"; }
  found+=", Ardour's VST 2 scanner"
fi
if [ -d /usr/lib/vst3/Brisklet.vst3 ] && [ -x /usr/lib/ardour7/ardour-vst3-scanner ]; then
  LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -f /usr/lib/vst3/Brisklet.vst3 >scan3.log 2>&1 &&
    grep -q Brisklet scan3.log || { cat scan3.log; fail "Ardour's VST 3 scanner does not list Brisklet"; }
  found+=", Ardour's VST 3 scanner"
fi
scanner=/usr/lib/x86_64-linux-gnu/qtractor/qtractor_plugin_scan
if [ -f /usr/lib/clap/Brisklet.clap ] && [ -x "$scanner" ]; then
  echo "CLAP:/usr/lib/clap/Brisklet.clap" | QT_QPA_PLATFORM=offscreen "$scanner" >scanclap.log 2>&1 &&
    grep -q "^CLAP|Brisklet|" scanclap.log || { cat scanclap.log; fail "Qtractor's scanner does not list Brisklet.clap"; }
  found+=", Qtractor's CLAP scanner"
fi
desktop-file-validate /usr/share/applications/brisklet.desktop
cd /

dpkg --purge brisklet >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg --purge failed"; }
installed=""
after=$(listing | grep -Ev "$caches" || true)
left=$(comm -13 <(echo "$before") <(echo "$after"))
left+=$(find /usr -xdev -iname '*brisklet*' 2>/dev/null)
if [ -n "$left" ]; then
  # Tidied away after the report, as far as they are Brisklet's own.
  find /usr -xdev -iname '*brisklet*' -prune -exec rm -rf {} + 2>/dev/null || true
  fail "left under /usr after the purge:"$'\n'"$left"
fi
echo "installed, found by $found, used by root and purged: nothing left under /usr"
