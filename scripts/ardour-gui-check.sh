#!/usr/bin/env bash
# Brisklet's three editors (VST 2, LV2, VST 3) in Ardour 7's own windows, checked by hand:
#   scripts/ardour-gui-check.sh [-d DPI] [-u PERCENT] [-s SCALE] [-m MODE] [-k] [BUILD]
#   BUILD       the build folder, default build
#   -d DPI      sets Xft.dpi on the X server first (192 is a 2x desktop); default none (1x)
#   -u PERCENT  sets Ardour's own GUI scale (Preferences > Appearance), default 100
#   -s SCALE    the panel's expected scale, default DPI / 96
#   -m MODE     the VST 2 track's Freq automation mode, Off (default) or Touch (Ardour 7.3 crashes)
#   -k          keeps the work folder (screenshots, logs, the saved session) and says where it is
# On a private Xvfb with a JACK dummy server of its own (brisklet-ardour-gui), it makes a session
# with ardour7-lua (three MIDI tracks VST2, LV2 and VST3, each playing Brisklet in that format, the
# filter's Freq of LV2 and VST 3 in Touch automation), opens it in Ardour's GUI, opens each track's plug-in window
# from the mixer strip, finds the panel's window in it (xwininfo -tree), measures its size and
# compares its pixels with `brisklet editor --png` at the same scale. Then it rolls the transport,
# drags the Freq knob of the LV2 and VST 3 panels, stops, saves and quits, and counts the events of
# each Freq automation list in the saved session. The VST 2 track's Freq is not automated (Ardour
# 7.3 crashes on a VST 2 knob drag in Touch mode, rolling or not, and saves Write mode as Off), so
# its drag is checked by the parameter's saved value. Prints one line per check; exits 1 if any
# failed.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dpi="" keep=0 ui_scale="" expected="" vst2_mode=Off
while getopts "d:u:s:m:k" opt; do
  case $opt in
    d) dpi=$OPTARG ;;
    u) ui_scale=$OPTARG ;;
    s) expected=$OPTARG ;;
    m) vst2_mode=$OPTARG ;;
    k) keep=1 ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
build=$(cd "${1:-$here/../build}" && pwd)
for tool in ardour ardour7-lua jackd Xvfb xdotool xwininfo import compare xrdb; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: scripts/setup.sh installs it"; exit 2; }
done
server=brisklet-ardour-gui
export JACK_NO_START_SERVER=1  # a look-up never starts a server
if jack_lsp -s "$server" >/dev/null 2>&1; then echo "a JACK server $server runs already"; exit 2; fi

work=$(mktemp -d "${TMPDIR:-/tmp}/brisklet-ardour-gui.XXXXXX")
xvfb_pid="" jackd_pid="" ardour_pid=""
cleanup() {
  # Ardour first, then the server it is a client of (SIGTERM, waited for), then the X server.
  if [ -n "$ardour_pid" ] && kill -0 "$ardour_pid" 2>/dev/null; then
    kill -TERM "$ardour_pid" 2>/dev/null || true
    for _ in $(seq 100); do kill -0 "$ardour_pid" 2>/dev/null || break; sleep 0.1; done
  fi
  if [ -n "$jackd_pid" ]; then kill -TERM "$jackd_pid" 2>/dev/null || true; wait "$jackd_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill -TERM "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  if [ $keep -eq 1 ]; then echo "kept: $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT
cd "$work"
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_CACHE_HOME=$work/home/.cache
export XDG_DATA_HOME=$work/home/.local/share
export LXVST_PATH=$work/plugins/vst VST3_PATH=$work/plugins/vst3 LV2_PATH=$work/plugins/lv2
export JACK_DEFAULT_SERVER=$server JACK_NO_AUDIO_RESERVATION=1
unset BRISKLET_SCALE GDK_SCALE QT_SCALE_FACTOR
mkdir -p "$XDG_CONFIG_HOME/ardour7" "$XDG_CACHE_HOME" "$XDG_DATA_HOME" "$LXVST_PATH" "$VST3_PATH" "$LV2_PATH" shots

failed=0
report() {  # report ok|FAIL text
  echo "$1: $2"
  [ "$1" = ok ] || failed=1
}

# --- the X server: no reset when its last client goes, so that its resources stay.
Xvfb -displayfd 5 -noreset -screen 0 2560x1600x24 -nolisten tcp 5>display 2>xvfb.log &
xvfb_pid=$!
for _ in $(seq 100); do [ -s display ] && break; sleep 0.1; done
export DISPLAY=:$(cat display)
[ -n "$dpi" ] && echo "Xft.dpi: $dpi" | xrdb -nocpp -merge -
scale=1
[ -n "$dpi" ] && scale=$(awk -v d="$dpi" 'BEGIN { print d / 96 }')
[ -n "$expected" ] && scale=$expected

# --- the JACK server.
jackd -n "$server" -d dummy -r 48000 -p 1024 >jackd.log 2>&1 &
jackd_pid=$!
for _ in $(seq 100); do jack_lsp -s "$server" >/dev/null 2>&1 && break; sleep 0.1; done

# --- the plug-ins, scanned, and the session.
cp "$build/Brisklet.so" "$LXVST_PATH/"
cp -r "$build/Brisklet.vst3" "$VST3_PATH/"
cp -r "$build/Brisklet.lv2" "$LV2_PATH/"
touch "$LXVST_PATH/Brisklet.ini" "$VST3_PATH/Brisklet.vst3/Contents/x86_64-linux/Brisklet.ini" \
  "$LV2_PATH/Brisklet.lv2/Brisklet.ini"
find "$work/plugins" -exec touch -h -d 2001-01-01 {} +
LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst-scanner -q -f "$LXVST_PATH/Brisklet.so" >scan.log 2>&1
LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -q -f "$VST3_PATH/Brisklet.vst3" >>scan.log 2>&1
timeout -k 5 120 ardour7-lua "$here/ardour-gui-session.lua" "$work/session" session "$vst2_mode" Touch Touch </dev/null >make.log 2>&1 ||
  { echo "cannot make the session:"; cat make.log; exit 1; }
find "$work/plugins" -exec touch -h -d 2001-01-01 {} +

# --- Ardour's GUI: no first-run wizard, the engine on the running JACK server at once.
touch "$XDG_CONFIG_HOME/ardour7/.a7"
cat >"$XDG_CONFIG_HOME/ardour7/config" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="try-autostart-engine" value="1"/>
  </Config>
  <Extra>
    <AudioMIDISetup>
      <EngineStates>
        <State backend="JACK" driver="" device="" input-device="" output-device="" sample-rate="48000" buffer-size="1024" n-periods="1" input-latency="0" output-latency="0" lm-input="" lm-output="" active="1" use-buffered-io="0" midi-option="" lru="1">
          <MIDIDevices/>
        </State>
      </EngineStates>
    </AudioMIDISetup>
  </Extra>
</Ardour>
EOF
if [ -n "$ui_scale" ]; then
  printf '<?xml version="1.0" encoding="UTF-8"?>\n<Ardour>\n  <UI>\n    <Option name="font-scale" value="%d"/>\n  </UI>\n</Ardour>\n' \
    $((ui_scale * 1024)) >"$XDG_CONFIG_HOME/ardour7/ui_config"
fi
# Else a dialog about the limit of locked memory comes first.
printf '<?xml version="1.0" encoding="UTF-8"?>\n<instant>\n  <no-memory-warning/>\n</instant>\n' \
  >"$XDG_CONFIG_HOME/ardour7/instant.xml"
setsid ardour -n -a "$work/session" >ardour.log 2>&1 </dev/null &
ardour_pid=$!

# Waits up to $2 seconds for a top-level window whose name matches $1; prints its id.
wait_window() {
  local id=""
  for _ in $(seq $(($2 * 10))); do
    id=$(xwininfo -root -children 2>/dev/null | awk -v re="$1" '$0 ~ re { print $1; exit }')
    [ -n "$id" ] && break
    sleep 0.1
  done
  echo "$id"
}
main=$(wait_window '"session - Ardour"' 90)
[ -n "$main" ] || { import -window root shots/no-session.png; echo "Ardour did not open the session (shots/no-session.png)"; exit 1; }
sleep 3
import -window root shots/editor.png
xdotool windowfocus "$main" key alt+m
sleep 2
import -window root shots/mixer.png
xwininfo -id "$main" >main.txt

# The plug-in entries on the mixer strips, found by the colour Ardour gives an instrument.
convert shots/mixer.png -depth 8 rgb:mixer.rgb
read -r width height < <(identify -format '%w %h\n' shots/mixer.png)
mapfile -t entries < <(python3 - "$width" "$height" <<'EOF'
import sys
w, h = int(sys.argv[1]), int(sys.argv[2])
data = open("mixer.rgb", "rb").read()
target = bytes((0x66, 0x30, 0x30))
columns = {}
for y in range(h):
    row = data[y * w * 3:(y + 1) * w * 3]
    x = row.find(target)
    while x >= 0:
        if x % 3 == 0:
            columns.setdefault(x // 3, []).append(y)
        x = row.find(target, x + 1)
# One entry per strip: a run of adjacent columns holding the colour, at least 20 wide.
runs, run = [], []
for x in sorted(columns):
    if run and x - run[-1] > 2:
        runs.append(run); run = []
    run.append(x)
if run:
    runs.append(run)
for run in runs:
    if len(run) < 20:
        continue
    ys = sorted(y for x in run for y in columns[x])
    print(run[len(run) // 2], ys[len(ys) // 2])
EOF
)
[ ${#entries[@]} -eq 3 ] || { echo "found ${#entries[@]} plug-in entries on the mixer strips, not 3 (shots/mixer.png)"; exit 1; }

formats=(VST2 LV2 VST3)
brisklet_args=()
[ "$scale" != 1 ] && brisklet_args=(--scale "$scale")
"$build/brisklet" editor "${brisklet_args[@]}" --plugin "$build/Brisklet.so" --png reference.png >/dev/null
read -r want_w want_h < <(identify -format '%w %h\n' reference.png)
declare -A panel panel_x panel_y
park_x=0
for i in 0 1 2; do
  f=${formats[$i]}
  read -r x y <<<"${entries[$i]}"
  xdotool mousemove "$x" "$y" click --repeat 2 --delay 80 1
  top=$(wait_window "\"$f: Brisklet" 20)
  [ -n "$top" ] || { report FAIL "$f: no plug-in window opened"; continue; }
  sleep 2
  xwininfo -tree -id "$top" >"window-$f.txt"
  # Park it below Ardour's window, beside the others, so that no window covers it.
  read -r _ main_h < <(awk '/Height:/ { print "x", $2 }' main.txt)
  xdotool windowmove "$top" "$park_x" $((main_h + 40))
  sleep 1.5
  xwininfo -tree -id "$top" >"window-$f.txt"
  # The panel: the deepest window of the panel's size in the plug-in window.
  id=$(awk -v size="${want_w}x${want_h}" '$1 ~ /^0x/ && $0 ~ " " size "\\+" { id = $1 } END { print id }' "window-$f.txt")
  sizes=$(grep -o '[0-9]*x[0-9]*+[-0-9]*+[-0-9]*  ' "window-$f.txt" | awk '{ print $1 }' | cut -d+ -f1 | tr '\n' ' ')
  top_size=$(xwininfo -id "$top" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }')
  if [ -z "$id" ]; then
    report FAIL "$f: no ${want_w}x${want_h} window in the plug-in window ($top_size; children $sizes)"
    import -window "$top" "shots/window-$f.png"
    park_x=$((park_x + ${top_size%x*} + 20))
    continue
  fi
  report ok "$f: the panel is ${want_w}x${want_h} in Ardour's ${top_size} window (children $sizes)"
  import -window "$id" "shots/panel-$f.png"
  import -window "$top" "shots/window-$f.png"
  diff=$(compare -metric AE reference.png "shots/panel-$f.png" "shots/diff-$f.png" 2>&1 || true)
  if [ "$diff" = 0 ]; then report ok "$f: the panel at rest is brisklet editor's picture, pixel for pixel"
  else report FAIL "$f: $diff pixels differ from brisklet editor's picture (shots/diff-$f.png)"; fi
  panel[$f]=$id
  eval "$(xwininfo -id "$id" | awk '/Absolute upper-left X/ { print "px=" $4 } /Absolute upper-left Y/ { print "py=" $4 }')"
  panel_x[$f]=$px panel_y[$f]=$py
  park_x=$((park_x + ${top_size%x*} + 20))
done
import -window root shots/windows.png

# Drags the filter's Freq knob of a panel up by 30 points.
drag_freq() {
  local f=$1 kx ky
  kx=$(awk -v x="${panel_x[$f]}" -v s="$scale" 'BEGIN { printf "%d", x + 130 * s }')
  ky=$(awk -v y="${panel_y[$f]}" -v s="$scale" 'BEGIN { printf "%d", y + 24 * s }')
  xdotool mousemove "$kx" "$ky" mousedown 1
  for step in $(seq 1 15); do xdotool mousemove "$kx" $((ky - 2 * step)); sleep 0.05; done
  xdotool mouseup 1
}
[ -n "${panel[VST2]:-}" ] && drag_freq VST2
sleep 1
if ! kill -0 "$ardour_pid" 2>/dev/null; then
  wait "$ardour_pid" && status=0 || status=$?
  ardour_pid=""
  report FAIL "VST2: Ardour ended (status $status) on the Freq drag in $vst2_mode mode; dmesg tells where"
  exit 1
fi
xdotool windowfocus "$main" key space  # roll
sleep 1
for f in LV2 VST3; do [ -n "${panel[$f]:-}" ] && drag_freq "$f"; sleep 0.5; done
sleep 1
xdotool windowfocus "$main" key space  # stop
sleep 2
import -window root shots/after-drags.png
xdotool windowfocus "$main" key ctrl+s
sleep 3
xdotool windowfocus "$main" key ctrl+q
for _ in $(seq 300); do kill -0 "$ardour_pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$ardour_pid" 2>/dev/null; then import -window root shots/not-quit.png; report FAIL "Ardour did not quit (shots/not-quit.png)"
else
  wait "$ardour_pid" && status=0 || status=$?
  ardour_pid=""
  [ "$status" -eq 0 ] || report FAIL "Ardour ended with status $status (ardour.log; dmesg tells where it crashed)"
fi

# The saved Freq automation of each track.
python3 - "$work/session/session.ardour" <<'EOF' >automation.txt
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
for route in root.iter("Route"):
    name = route.get("name")
    if name not in ("VST2", "LV2", "VST3"):
        continue
    for proc in route.iter("Processor"):
        for al in proc.iter("AutomationList"):
            if al.get("automation-id") == "parameter-7":
                ev = al.find("events")
                points = [l for l in (ev.text or "").split("\n") if l.strip()] if ev is not None else []
                moved = [p for p in points if abs(float(p.split()[1]) - 0.5) > 1e-6]
                value = "?"
                for c in proc.iter("Controllable"):
                    if c.get("name") == "Vcf1Cutoff":
                        value = c.get("value")
                print(name, al.get("state"), value, len(points), len(moved),
                      (moved[0] + " .. " + moved[-1]) if moved else "")
EOF
for f in VST2 LV2 VST3; do
  read -r _ state value count moved span < <(grep "^$f " automation.txt || echo "$f none ? 0 0")
  if [ "$f" = VST2 ]; then
    # Automation Off: the drag shows as the parameter's saved value.
    if [ "$value" != "?" ] && awk -v v="$value" 'BEGIN { exit !(v > 0.51) }'; then
      report ok "$f: the Freq drag reached Ardour: the saved value is $value (automation $state)"
    else report FAIL "$f: the Freq drag did not reach Ardour: the saved value is $value"; fi
  elif [ "${moved:-0}" -gt 0 ]; then
    report ok "$f: the Freq drag reached Ardour's automation: $moved of $count events away from 0.5 ($state): $span"
  else report FAIL "$f: no Freq automation away from 0.5 in the saved session ($state, $count events)"; fi
done
exit $failed
