# shellcheck shell=bash
# Shared by the scripts that drive Ardour 7's headless tools on a session of their own (sourced,
# not run).

# add_midi_region SESSION_DIR MIDI_FILE: puts the MIDI file (four beats long at 1920 ticks a beat)
# into the saved session in SESSION_DIR (its .ardour file named after the folder) as a region at 0
# on the MIDI track "Synth", and sets the session range to 3 s (superclock: 5880 ticks a frame at
# 48 kHz).
add_midi_region() {
  local dir=$1 midi=$2 name file
  name=$(basename "$dir")
  file=$dir/$name.ardour
  mkdir -p "$dir/interchange/$name/midifiles"
  cp "$midi" "$dir/interchange/$name/midifiles/Synth-1.mid"
  local r='name="Synth-1" muted="0" opaque="1" locked="0" video-locked="0" automatic="0" whole-file="W"'
  r+=' import="0" external="0" sync-marked="0" left-of-split="0" right-of-split="0" hidden="0"'
  r+=' position-locked="0" valid-transients="0" start="b0" length="b7680@b0" position="b0" sync-position="b0"'
  r+=' ancestral-start="b0" ancestral-length="b0@b0" stretch="1" shift="1" layering-index="0" tags=""'
  r+=' type="midi" first-edit="nothing" source-0="90001" master-source-0="90001"'
  sed -i -e 's|<Sources/>|<Sources><Source name="Synth-1.mid" type="midi" flags="" id="90001" origin=""/></Sources>|' \
    -e "s|<Regions/>|<Regions><Region ${r/W/1} id=\"90002\"/></Regions>|" \
    -e "s|\(<Playlist [^>]*name=\"Synth\" type=\"midi\"[^>/]*\)/>|\1><Region ${r/W/0} id=\"90003\"/></Playlist>|" \
    -e 's|<Locations/>|<Locations><Location id="90004" name="session" start="a0" end="a846720000" flags="IsSessionRange" locked="0" timestamp="0" cue="0"/></Locations>|' \
    "$file"
  if ! grep -q 'id="90003"' "$file" || ! grep -q 'id="90004"' "$file"; then
    echo "cannot add the region to $file" >&2
    return 1
  fi
}
