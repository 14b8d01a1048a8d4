-- ardour7-lua make_session.lua DIR NAME: a session with one MIDI track playing Brisklet (VST 3).
-- Program 5 is chosen and edited (Eg1Release 0.875), then program 0 ("Default") chosen again, so
-- the saved session holds an edit in a program that is not current.
local dir, name = arg[1], arg[2]
AudioEngine:set_backend("None (Dummy)", "", "")
local s = create_session(dir, name, 48000)
assert(s, "cannot create the session")
local info = nil
for p in ARDOUR.LuaAPI.list_plugins():iter() do
  if p.type == ARDOUR.PluginType.VST3 and p.name == "Brisklet" then info = p end
end
assert(info, "Ardour lists no Brisklet VST 3")
local midi = ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1)
local audio = ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2)
local t = s:new_midi_track(midi, audio, true, info, nil, nil, 1, "Synth", ARDOUR.PresentationInfo.max_order,
  ARDOUR.TrackMode.Normal, true, false):front()
-- Another thread connects the outputs to the master bus; a session saved before renders silence.
for _ = 1, 500 do
  if t:output():audio(0):connected() and t:output():audio(1):connected() then break end
  ARDOUR.LuaAPI.usleep(10000)
end
assert(t:output():audio(0):connected() and t:output():audio(1):connected(), "outputs not connected")

local insert = t:nth_plugin(0):to_insert()
local plugin = insert:plugin(0)
local release = 13  -- Eg1Release
-- Program changes and parameter changes reach the plug-in with the engine's next cycles.
local function settle() ARDOUR.LuaAPI.usleep(300000) end
assert(plugin:load_preset(plugin:preset_by_label("Pitz It")), "cannot choose program 5")
settle()
ARDOUR.LuaAPI.set_plugin_insert_param(insert, release, 0.875)
settle()
assert(plugin:load_preset(plugin:preset_by_label("Default")), "cannot choose program 0")
settle()
local value = ARDOUR.LuaAPI.get_plugin_insert_param(insert, release, false)
assert(math.abs(value - 0.2) < 1e-6, "program 0's Eg1Release is " .. value .. ", not its own 0.2")
s:save_state("", false, false, false, false, false)
print("saved")
close_session()
