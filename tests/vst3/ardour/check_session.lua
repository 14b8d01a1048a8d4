-- ardour7-lua check_session.lua DIR NAME OUT NAMES: reopens the session, exports it to OUT/out.wav,
-- then checks that the program list shows the names in the file NAMES (one a line, in program
-- order) and that program 5 plays with the edit made before the session was saved.
local dir, name, out, names = arg[1], arg[2], arg[3], arg[4]
AudioEngine:set_backend("None (Dummy)", "", "")
local s = load_session(dir, name)
assert(s, "cannot load the session")
local insert = s:route_by_name("Synth"):nth_plugin(0):to_insert()
local plugin = insert:plugin(0)

local e = s:simple_export()
e:set_name("out")
e:set_folder(out)
e:set_range(s:current_start_sample(), s:current_end_sample())
e:set_preset("75969a1c-3133-4694-864b-a1fa50e43348")  -- wav.preset
assert(e:check_outputs() and e:run_export(), "export failed")
print("exported")

-- Programs are listed as presets whose URIs end in their number.
local first = plugin:preset_by_label("Default")
assert(first, "no program named 'Default'")
local prefix = first.uri:sub(1, -5)
local k = 0
for label in io.lines(names) do
  local preset = plugin:preset_by_uri(prefix .. string.format("%04d", k))
  assert(preset and preset.label == label, "program " .. k .. " is not listed as '" .. label .. "'")
  k = k + 1
end
assert(k == 256, k .. " names checked")
print("programs listed")

local release = 13
local value = ARDOUR.LuaAPI.get_plugin_insert_param(insert, release, false)
assert(math.abs(value - 0.2) < 1e-6, "program 0's Eg1Release came back as " .. value)
assert(plugin:load_preset(plugin:preset_by_label("Pitz It")), "cannot choose program 5")
ARDOUR.LuaAPI.usleep(300000)
value = ARDOUR.LuaAPI.get_plugin_insert_param(insert, release, false)
assert(math.abs(value - 0.875) < 1e-6, "program 5's Eg1Release came back as " .. value)
print("program kept")
close_session()
