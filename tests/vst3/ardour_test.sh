#!/usr/bin/env bash
# Brisklet.vst3 in Ardour 7, headless: ardour_test.sh BUNDLE BRISKLET
#   BUNDLE    the built Brisklet.vst3
#   BRISKLET  the brisklet command (its `info` lists the VST 2 build's program names)
# Scans a copy of the bundle with Ardour's VST 3 scanner, makes a session with a MIDI track playing
# it (an edit saved in program 5 while program 0 is current), adds a MIDI region of A4 for two
# seconds, then reopens the session: exports it and measures the note's frequency, checks the 256
# program names Ardour lists and that program 5 kept its edit. Ardour 7.3 itself crashes now and
# then in such runs; a step that dies by a signal runs once more. Everything happens in a temporary
# folder with a private HOME, removed at the end.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=scripts/ardour-session.sh
source "$here/../../scripts/ardour-session.sh"
bundle=$1 brisklet=$2
for tool in ardour7-lua /usr/lib/ardour7/ardour-vst3-scanner; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed (Debian package ardour)"; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/brisklet-ardour-vst3.XXXXXX")
trap 'rm -rf "$work"' EXIT
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_CACHE_HOME=$work/home/.cache
export XDG_DATA_HOME=$work/home/.local/share
mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME" "$work/vst3" "$work/out"
export VST3_PATH=$work/vst3 LD_LIBRARY_PATH=/usr/lib/ardour7
cd "$work"

# The copy is old, so the scanner's cache entry is newer and counts. Each instance writes its
# Brisklet.ini beside the module: made here first, so that writing it changes no folder's time.
cp -r "$bundle" "$work/vst3/"
touch "$work/vst3/Brisklet.vst3/Contents/x86_64-linux/Brisklet.ini"
find "$work/vst3" -exec touch -h -d 2001-01-01 {} +
/usr/lib/ardour7/ardour-vst3-scanner -q -f "$work/vst3/Brisklet.vst3" >scan.log 2>&1 || { cat scan.log; exit 1; }
ls "$XDG_CACHE_HOME"/ardour7/vst/*.v3i >/dev/null || { echo "the scanner indexed nothing"; cat scan.log; exit 1; }

# Runs an Ardour step; a death by a signal (Ardour's own crashes) gets one more try after restore.
step() {
  local what=$1 restore=$2 rc
  shift 2
  for attempt in 1 2; do
    rc=0
    timeout -k 5 120 "$@" </dev/null >"$what.log" 2>&1 || rc=$?
    [ $rc -le 128 ] && [ $rc -ne 124 ] && break
    echo "$what: Ardour died (status $rc) on attempt $attempt"
    eval "$restore"
  done
  if [ $rc -ne 0 ]; then
    echo "$what failed (status $rc):"
    cat "$what.log"
    exit 1
  fi
}
touch_bundle() { find "$work/vst3" -exec touch -h -d 2001-01-01 {} +; }

step make "rm -rf '$work/session'; touch_bundle" ardour7-lua "$here/ardour/make_session.lua" "$work/session" session
touch_bundle

# The region: a format-0 MIDI file (1920 ticks a beat) holding A4 for four beats (2 s at 120 BPM).
printf 'MThd\x00\x00\x00\x06\x00\x00\x00\x01\x07\x80MTrk\x00\x00\x00\x0d\x00\x90\x45\x64\xbc\x00\x80\x45\x00\x00\xff\x2f\x00' \
  >"$work/a4.mid"
add_midi_region "$work/session" "$work/a4.mid"
cp -a "$work/session" "$work/saved"

# The names Ardour must list: the VST 2 build's ("None" for those that `info` sums up in a range).
"$brisklet" info | awk '/^Programs \(current/ { on = 1; next } on && /^ *[0-9]+  / { sub(/^ *[0-9]+  /, ""); print; next }
  on && /^ *[0-9]+-[0-9]+ / { split($1, r, "-"); for (k = r[1]; k <= r[2]; ++k) print "None"; next } on { exit }' >names
[ "$(wc -l <names)" -eq 256 ] || { echo "expected 256 program names:"; cat names; exit 1; }

step check "rm -rf '$work/session' '$work/out'/*; cp -a '$work/saved' '$work/session'; touch_bundle" \
  ardour7-lua "$here/ardour/check_session.lua" "$work/session" session "$work/out" "$work/names"
wav=$(ls "$work"/out/*.wav | head -1)
read -r frequency peak < <(python3 "$here/ardour/measure_wav.py" "$wav" 0.5 1.5)
echo "exported A4: $frequency Hz, peak $peak"
python3 -c "import sys; f, p = float('$frequency'), float('$peak'); sys.exit(0 if abs(f - 440) < 2.2 and p > 0.01 else 1)" ||
  { echo "A4 should sound at 440 Hz (within 0.5 %) and be heard"; exit 1; }
grep -h "exported\|programs listed\|program kept" check.log
