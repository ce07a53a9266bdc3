-- Drives a headless Ardour session with the plug-in on a stereo track.
--   ardour7-lua ardour_session.lua create FOLDER NAME   new session, "RMS Gain" -20 dB, save
--   ardour7-lua ardour_session.lua reload FOLDER NAME   load it, check the plug-in, save again
-- The dummy backend feeds a -18 dBFS sine into the track; the track's meter after the plug-in
-- shows what the plug-in passed on. Prints "LEVEL <dBFS>" and "GAIN <dB>"; exits 1 on failure.

local mode, folder, name = arg[1], arg[2], arg[3]
local kGainPort = 4 -- "RMS Gain" among the parameters Ardour shows

local function fail(message)
  print("FAIL " .. message)
  os.exit(1)
end

local backend = AudioEngine:set_backend("None (Dummy)", "", "")
if not backend then fail("no dummy backend") end
backend:set_driver("Normal Speed")
backend:set_device_name("Sine Wave")
ARDOUR.config():set_processor_usage(1)

if mode == "create" then
  if not create_session(folder, name, 48000) then fail("cannot create the session") end
elseif mode == "reload" then
  if not load_session(folder, name) then fail("cannot load the session") end
else
  fail("unknown mode " .. tostring(mode))
end

-- Everything that holds session objects lives in this function, so the session can close.
local function run()
  local track
  if mode == "create" then
    local tracks = Session:new_audio_track(2, 2, nil, 1, "Test", ARDOUR.PresentationInfo.max_order,
                                           ARDOUR.TrackMode.Normal, true)
    track = tracks:front()
    local proc = ARDOUR.LuaAPI.new_plugin_with_time_domain(Session, "Nivolux5nogpu",
                                                           ARDOUR.PluginType.VST3,
                                                           Temporal.TimeDomain.AudioTime, "")
    if proc:isnil() then return "the plug-in is not in the scan cache" end
    if track:add_processor_by_index(proc, 0, nil, true) ~= 0 then return "insert refused" end
  else
    if Session:unknown_processors():size() > 0 then return "plug-in not restored" end
    track = Session:route_by_name("Test"):to_track()
    if track:isnil() then return "track missing" end
  end
  local proc = track:nth_plugin(0)
  if proc:isnil() then return "no plug-in on the track" end
  local insert = proc:to_insert()
  if insert:plugin(0):name() ~= "Nivolux5nogpu" then return "wrong plug-in" end
  if mode == "create" then
    local gain = insert:to_automatable():automation_control(
      Evoral.Parameter(ARDOUR.AutomationType.PluginAutomation, 0, kGainPort), false)
    gain:set_value(-20, PBD.GroupControlDisposition.NoGroup)
  end
  track:monitoring_control():set_value(ARDOUR.MonitorChoice.MonitorInput,
                                       PBD.GroupControlDisposition.NoGroup)
  -- Let audio run through the plug-in for a while.
  ARDOUR.LuaAPI.usleep(800000)
  print(string.format("LEVEL %.2f", track:peak_meter():meter_level(0, ARDOUR.MeterType.MeterPeak)))
  print(string.format("GAIN %.2f", ARDOUR.LuaAPI.get_plugin_insert_param(insert, kGainPort, false)))
  return nil
end

local problem = run()
collectgarbage("collect")
collectgarbage("collect")
if problem == nil and Session:save_state("", false, false, false, false, false) ~= 0 then
  problem = "save failed"
end
close_session()
if problem ~= nil then fail(problem) end
print("DONE")
