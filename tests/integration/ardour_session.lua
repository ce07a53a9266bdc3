-- Drives a headless Ardour session with the plug-in on a stereo track.
--   ardour7-lua ardour_session.lua create FOLDER NAME TYPE   new session, "RMS Gain" -20 dB, save
--   ardour7-lua ardour_session.lua reload FOLDER NAME TYPE   load it, check the plug-in, save again
-- TYPE is VST3 or LXVST. The dummy backend feeds a -18 dBFS sine into the track; the track's
-- meter after the plug-in shows what the plug-in passed on. Prints "LEVEL <dBFS>" and
-- "GAIN <dB>"; for LXVST "create" also rolls the transport with "WriteAutomationData" on and
-- prints "AUTOMATION <events> <dBFS>" for "OUT:RMS ML" armed for writing. Exits 1 on failure.

local mode, folder, name, kind = arg[1], arg[2], arg[3], arg[4]

local function fail(message)
  print("FAIL " .. message)
  os.exit(1)
end

-- Where Ardour puts the parameters, and how it passes values: VST3 in plain units among the
-- parameters it shows, VST2 as 0 .. 1 at the plug-in's own indices.
local formats = {
  VST3 = { type = ARDOUR.PluginType.VST3, gain_port = 4,
           to_host = function(db) return db end, from_host = function(v) return v end },
  LXVST = { type = ARDOUR.PluginType.LXVST, gain_port = 6,
            to_host = function(db) return (db + 60) / 120 end,
            from_host = function(v) return v * 120 - 60 end },
}
local format = formats[kind]
if not format then fail("unknown plug-in type " .. tostring(kind)) end
local kWritePort, kOutRmsMlPort = 4, 13 -- "WriteAutomationData", "OUT:RMS ML" (VST2 indices)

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
Session:cfg():set_use_transport_fades(false)

-- Everything that holds session objects lives in this function, so the session can close.
local function run()
  local track
  if mode == "create" then
    local tracks = Session:new_audio_track(2, 2, nil, 1, "Test", ARDOUR.PresentationInfo.max_order,
                                           ARDOUR.TrackMode.Normal, true)
    track = tracks:front()
    local proc = ARDOUR.LuaAPI.new_plugin_with_time_domain(Session, "Nivolux5nogpu", format.type,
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
  local function control(port)
    return insert:to_automatable():automation_control(
      Evoral.Parameter(ARDOUR.AutomationType.PluginAutomation, 0, port), false)
  end
  if mode == "create" then
    control(format.gain_port):set_value(format.to_host(-20), PBD.GroupControlDisposition.NoGroup)
  end
  track:monitoring_control():set_value(ARDOUR.MonitorChoice.MonitorInput,
                                       PBD.GroupControlDisposition.NoGroup)
  if mode == "create" and kind == "LXVST" then
    -- The plug-in writes its results as parameter changes; Ardour records them while the
    -- transport rolls.
    control(kWritePort):set_value(1, PBD.GroupControlDisposition.NoGroup)
    local out = control(kOutRmsMlPort)
    out:set_automation_state(ARDOUR.AutoState.Write)
    Session:request_locate(0, false, ARDOUR.LocateTransportDisposition.MustStop,
                           ARDOUR.TransportRequestSource.TRS_UI)
    ARDOUR.LuaAPI.usleep(200000)
    Session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
    ARDOUR.LuaAPI.usleep(1200000)
    print(string.format("AUTOMATION %d %.2f", out:alist():size(), out:get_value() * 168 - 144))
    Session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
    ARDOUR.LuaAPI.usleep(300000)
    out:set_automation_state(ARDOUR.AutoState.Off)
  else
    -- Let audio run through the plug-in for a while.
    ARDOUR.LuaAPI.usleep(800000)
  end
  print(string.format("LEVEL %.2f", track:peak_meter():meter_level(0, ARDOUR.MeterType.MeterPeak)))
  print(string.format("GAIN %.2f", format.from_host(
    ARDOUR.LuaAPI.get_plugin_insert_param(insert, format.gain_port, false))))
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
