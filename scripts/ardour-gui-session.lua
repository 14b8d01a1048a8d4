-- ardour7-lua ardour-gui-session.lua DIR NAME MODE2 MODELV2 MODE3: a session for
-- scripts/ardour-gui-check.sh, on the JACK server that the environment names, with three MIDI tracks
-- "VST2", "LV2" and "VST3", each playing Brisklet in that format, the filter's Freq (parameter 7,
-- Vcf1Cutoff) of each in the automation mode given for it (Touch or Off: Ardour saves Write as Off).
local dir, name = arg[1], arg[2]
local modes = { VST2 = arg[3], LV2 = arg[4], VST3 = arg[5] }
AudioEngine:set_backend("JACK", "", "")
local s = create_session(dir, name, 48000)
assert(s, "cannot create the session")
local states = { Write = ARDOUR.AutoState.Write, Touch = ARDOUR.AutoState.Touch, Off = ARDOUR.AutoState.Off }
local formats = { { ARDOUR.PluginType.LXVST, "VST2" }, { ARDOUR.PluginType.LV2, "LV2" }, { ARDOUR.PluginType.VST3, "VST3" } }
local midi = ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1)
local audio = ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2)
for _, f in ipairs(formats) do
  local info = nil
  for p in ARDOUR.LuaAPI.list_plugins():iter() do
    if p.type == f[1] and p.name == "Brisklet" then info = p end
  end
  assert(info, "Ardour lists no Brisklet " .. f[2])
  local t = s:new_midi_track(midi, audio, true, info, nil, nil, 1, f[2], ARDOUR.PresentationInfo.max_order,
    ARDOUR.TrackMode.Normal, true, false):front()
  for _ = 1, 500 do
    if t:output():audio(0):connected() and t:output():audio(1):connected() then break end
    ARDOUR.LuaAPI.usleep(10000)
  end
  local insert = t:nth_plugin(0):to_insert()
  local ac = insert:to_automatable():automation_control(
    Evoral.Parameter(ARDOUR.AutomationType.PluginAutomation, 0, 7), false)
  assert(not ac:isnil(), f[2] .. ": no automation control for parameter 7")
  local mode = modes[f[2]]
  assert(states[mode], f[2] .. ": the mode is Write, Touch or Off, not " .. tostring(mode))
  ac:set_automation_state(states[mode])
  print(f[2] .. ": " .. ac:name() .. " in " .. mode)
  t, insert, ac = nil, nil, nil
end
s:save_state("", false, false, false, false, false)
print("saved")
s = nil
collectgarbage()
collectgarbage()
close_session()
