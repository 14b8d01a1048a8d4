#!/usr/bin/env bash
# Counts how often Ardour 7's headless exporter crashes with an instrument in the session, by hand:
#   scripts/ardour-export-crashes.sh [-n RUNS] [-j PARALLEL] [-b BUILD] [-m MODE] [-r] [-g] VARIANT...
# VARIANT is lv2 (build/Brisklet.lv2), vst2 (build/Brisklet.so), fluid (Ardour's a-Fluid Synth) or
# none (the MIDI track without an instrument). Each variant gets one small session (a MIDI track
# holding the instrument, a 3-second MIDI region of a chord), saved once; then it is exported RUNS
# times, PARALLEL at once, each run in a copy of the session with a private HOME. MODE export (the
# default) runs ardour7-export; lua runs an ardour7-lua process that loads the session and twice
# sets the instrument's first parameter and exports (simple_export); lua-off does the same with the
# instrument deactivated; lua-new makes the session (without the region) in the exporting process,
# then twice sets the parameter, saves and exports. The Lua scripts drop their references to the
# track and the plug-in before they close the session; -r keeps them in the exporting scripts (the
# objects are then destroyed after the session, when Lua's collector runs at exit). A run counts
# as a crash when the exporter dies by a signal or glibc reports a heap fault; a run over 120 s
# counts as a hang. -g preloads scripts/guard-alloc.c into every export: a write past a block of 1
# to 64 KB, or into one freed, then faults at once with a backtrace (outcome "guard", its log
# kept; KEEP_LOGS=DIR keeps the logs of failed runs). Every variant sees the same plug-in paths, so
# only the instrument differs. EXTRA_ENV="NAME=value ..." is added to each export's environment
# (MALLOC_PERTURB_=165, GUARD_MIN=256, ...).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/ardour-session.sh
runs=20 parallel=3 build=build mode=export
guard=
while getopts n:j:b:m:rg opt; do
  case $opt in
    n) runs=$OPTARG ;;
    j) parallel=$OPTARG ;;
    b) build=$OPTARG ;;
    m) mode=$OPTARG ;;
    r) export HOLD_REFERENCES=1 ;;
    g) guard=1 ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[ $# -gt 0 ] || { sed -n '2,4p' "$0" >&2; exit 2; }
if ! command -v ardour7-lua >/dev/null || ! command -v ardour7-export >/dev/null; then
  echo "needs Ardour 7's headless tools: apt-get install ardour" >&2
  exit 2
fi
build=$(realpath "$build")
if [ ! -f "$build/Brisklet.so" ] || [ ! -d "$build/Brisklet.lv2" ]; then
  echo "build $build first" >&2
  exit 2
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/ardour-export.XXXXXX")
trap 'rm -rf "$work"' EXIT

if [ -n "$guard" ]; then
  cc -O2 -shared -fPIC -o "$work/guard-alloc.so" scripts/guard-alloc.c
  export EXTRA_ENV="${EXTRA_ENV:-} LD_PRELOAD=$work/guard-alloc.so"
fi

# One plug-in world for every variant: the VST 2 copy is old, so the scanner's cache entry counts.
mkdir -p "$work/vst" "$work/lv2"
cp "$build/Brisklet.so" "$work/vst/Brisklet.so"
cp -r "$build/Brisklet.lv2" "$work/lv2/"
touch -d 2001-01-01 "$work/vst/Brisklet.so"
export LXVST_PATH=$work/vst LV2_PATH=$work/lv2:/usr/lib/lv2 LD_LIBRARY_PATH=/usr/lib/ardour7
use_home() {
  export HOME=$1 XDG_CONFIG_HOME=$1/.config XDG_CACHE_HOME=$1/.cache XDG_DATA_HOME=$1/.local/share
  mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME"
}
use_home "$work/home"
(cd "$work" && /usr/lib/ardour7/ardour-vst-scanner -q -f "$work/vst/Brisklet.so" >/dev/null 2>&1)

# make.lua DIR NAME ID [bare|OUT]: makes and saves the session; with OUT it then exports it twice.
cat >"$work/make.lua" <<'EOF'
local dir, name, id, bare, out = arg[1], arg[2], arg[3], arg[4] == "bare", arg[5]
AudioEngine:set_backend("None (Dummy)", "", "")
local s = create_session(dir, name, 48000)
assert(s, "cannot create the session")
local info = nil
for p in ARDOUR.LuaAPI.list_plugins():iter() do
  if p.unique_id == id then info = p end
end
assert(info, "no plug-in " .. id)
local midi = ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1)
local audio = ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2)
t = s:new_midi_track(midi, audio, true, info, nil, nil, 1, "Synth", ARDOUR.PresentationInfo.max_order,
  ARDOUR.TrackMode.Normal, true, false):front()
-- Another thread connects the outputs to the master bus; a session saved before renders silence.
for _ = 1, 500 do
  if t:output():audio(0):connected() and t:output():audio(1):connected() then break end
  ARDOUR.LuaAPI.usleep(10000)
end
assert(t:output():audio(0):connected() and t:output():audio(1):connected(), "outputs not connected")
if bare then t:remove_processor(t:nth_plugin(0), nil, true) end
s:save_state("", false, false, false, false, false)
insert = not bare and t:nth_plugin(0):to_insert() or nil
for pass = 1, out and 2 or 0 do
  if insert then ARDOUR.LuaAPI.set_plugin_insert_param(insert, 0, 0.3 + 0.2 * pass) end
  s:save_state("", false, false, false, false, false)
  local e = s:simple_export()
  e:set_name("out-" .. pass)
  e:set_folder(out)
  e:set_range(0, 3 * 48000)
  e:set_preset("75969a1c-3133-4694-864b-a1fa50e43348")  -- wav.preset
  assert(e:check_outputs() and e:run_export(), "export failed")
end
-- A track, plug-in or export object that Lua still holds when the session closes is destroyed
-- later, by the collector, and its destructor then works through the freed session's memory.
if os.getenv("HOLD_REFERENCES") == nil then
  t, route, proc, insert = nil, nil, nil, nil
  collectgarbage()
  collectgarbage()
end
close_session()
EOF

cat >"$work/export.lua" <<'EOF'
local dir, name, out, off = arg[1], arg[2], arg[3], arg[4] == "off"
AudioEngine:set_backend("None (Dummy)", "", "")
local s = load_session(dir, name)
assert(s, "cannot load the session")
route = s:route_by_name("Synth")
proc = route:nth_plugin(0)
insert = not proc:isnil() and proc:to_insert() or nil
if off and insert then insert:deactivate() end
for pass = 1, 2 do
  if insert then ARDOUR.LuaAPI.set_plugin_insert_param(insert, 0, 0.3 + 0.2 * pass) end
  local e = s:simple_export()
  e:set_name("out-" .. pass)
  e:set_folder(out)
  e:set_range(s:current_start_sample(), s:current_end_sample())
  e:set_preset("75969a1c-3133-4694-864b-a1fa50e43348")  -- wav.preset
  assert(e:check_outputs() and e:run_export(), "export failed")
end
-- A track, plug-in or export object that Lua still holds when the session closes is destroyed
-- later, by the collector, and its destructor then works through the freed session's memory.
if os.getenv("HOLD_REFERENCES") == nil then
  t, route, proc, insert = nil, nil, nil, nil
  collectgarbage()
  collectgarbage()
end
close_session()
EOF

# A format-0 MIDI file, 1920 ticks a beat: C-E-G for two beats, then G for two.
write_midi() {
  local track='\x00\x90\x3c\x64\x00\x90\x40\x64\x00\x90\x43\x64\x9e\x00\x80\x3c\x00\x00\x80\x40\x00'
  track+='\x00\x80\x43\x00\x00\x90\x43\x64\x9e\x00\x80\x43\x00\x00\xff\x2f\x00'
  # shellcheck disable=SC2059 # the track's bytes are printf escapes
  printf 'MThd\x00\x00\x00\x06\x00\x00\x00\x01\x07\x80MTrk\x00\x00\x00\x26'"$track" >"$1"
}

plugin_id() {
  case $1 in
    lv2) echo urn:tolvix:brisklet ;;
    fluid) echo urn:ardour:a-fluidsynth ;;
    none) echo urn:ardour:a-fluidsynth ;;  # removed again
    vst2) sed -n 's/.*<VST2Info[^>]* id="\([0-9-]*\)".*/\1/p' "$work"/home/.cache/ardour7/vst/*.v2i | head -1 ;;
    *) echo "unknown variant $1" >&2; exit 2 ;;
  esac
}

# One export of a copy of the variant's session; prints its outcome word.
export_once() {
  local variant=$1 i=$2 run=$work/runs/$1-$2 rc=0
  mkdir -p "$run"
  cp -a "$work/home" "$run/home"
  cp -a "$work/sessions/$variant" "$run/$variant"
  (
    cd "$run"
    use_home "$run/home"
    case $mode in
      export) set -- ardour7-export "$run/$variant" "$variant" -o "$run/out-1.wav" ;;
      lua) set -- ardour7-lua "$work/export.lua" "$run/$variant" "$variant" "$run" on ;;
      lua-off) set -- ardour7-lua "$work/export.lua" "$run/$variant" "$variant" "$run" off ;;
      lua-new)
        rm -rf "${run:?}/$variant"
        set -- ardour7-lua "$work/make.lua" "$run/$variant" "$variant" "$(plugin_id "$variant")" \
          "$([ "$variant" = none ] && echo bare || echo on)" "$run" ;;
      *) echo "unknown mode $mode" >&2; exit 2 ;;
    esac
    # shellcheck disable=SC2086 # EXTRA_ENV is a list of NAME=value words
    env ${EXTRA_ENV:-} timeout -k 5 120 "$@" </dev/null >"$run/log" 2>&1
  ) || rc=$?
  local what=ok
  if grep -q '^GUARD:' "$run/log"; then what=guard
  elif grep -qE 'free\(\)|corrupted|malloc|double free|munmap_chunk|realloc\(\)' "$run/log"; then what=heap
  elif [ $rc -eq 124 ] || [ $rc -eq 137 ]; then what=hang
  elif [ $rc -gt 128 ]; then what=signal$((rc - 128))
  elif [ $rc -ne 0 ] || [ ! -s "$run/out-1.wav" ]; then what=failed$rc
  fi
  if [ "$what" != ok ]; then
    mkdir -p "$work/kept"
    cp "$run/log" "$work/kept/$variant-$i.log"
  fi
  rm -rf "$run"
  echo "$variant $what"
}
export -f export_once use_home plugin_id
export work mode

mkdir -p "$work/sessions" "$work/runs"
write_midi "$work/chord.mid"
for variant in "$@"; do
  id=$(plugin_id "$variant")
  if ! (cd "$work" && env -u HOLD_REFERENCES timeout 120 ardour7-lua "$work/make.lua" "$work/sessions/$variant" \
    "$variant" "$id" "$([ "$variant" = none ] && echo bare)" >"$work/make-$variant.log" 2>&1); then
    cat "$work/make-$variant.log" >&2
    exit 1
  fi
  add_midi_region "$work/sessions/$variant" "$work/chord.mid"
done

# shellcheck disable=SC2016 # expanded by the bash that xargs starts
for i in $(seq "$runs"); do for variant in "$@"; do echo "$variant $i"; done; done |
  xargs -P "$parallel" -n 2 bash -c 'export_once "$0" "$1"' | tee "$work/outcomes"
echo "--- exports per variant: outcome counts"
for variant in "$@"; do
  printf '%s:' "$variant"
  awk -v v="$variant" '$1 == v { n[$2]++; t++ }
    END { for (k in n) printf " %s %d", k, n[k]; printf " (of %d)\n", t }' "$work/outcomes"
done
if [ -d "$work/kept" ] && [ -n "${KEEP_LOGS:-}" ]; then
  mkdir -p "$KEEP_LOGS" && cp "$work"/kept/* "$KEEP_LOGS"/ && echo "logs of failed runs in $KEEP_LOGS"
fi
