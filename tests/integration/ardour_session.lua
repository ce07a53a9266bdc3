-- Drives a headless Ardour session with the plug-in.
--   ardour7-lua ardour_session.lua create FOLDER NAME TYPE   new session, "RMS Gain" -20 dB, save
--   ardour7-lua ardour_session.lua reload FOLDER NAME TYPE   load it, check the plug-in, save again
--   ardour7-lua ardour_session.lua surround FOLDER NAME TYPE
--       new session: track "Surround" (6 channels, EBU "5.1") and track "Stereo" (2 channels,
--       EBU "2.0"), "Sync" and "WriteAutomationData" on; save
--   ardour7-lua ardour_session.lua play FOLDER NAME TYPE SECONDS
--       load the surround session (each track now holds a region of SECONDS), roll past the
--       regions' end, and print while the transport still rolls "INSTANCES <surround>
--       <stereo>" (plug-in copies Ardour runs per track) and "LOUDNESS <surround> <stereo>"
--       (each plug-in's "OUT:EBU IL", LUFS)
-- TYPE is VST3 or LXVST. In "create" and "reload" the dummy backend feeds a -18 dBFS sine into a
-- stereo track; the track's meter after the plug-in shows what the plug-in passed on. Both print
-- "LEVEL <dBFS>" and "GAIN <dB>"; for LXVST "create" also rolls the transport with
-- "WriteAutomationData" on and prints "AUTOMATION <events> <dBFS>" for "OUT:RMS ML" armed for
-- writing. "reload" then measures only the left channel and prints "CHANNELS <in L> <in R>
-- <out L> <out R>", the track's levels before and after the plug-in. Exits 1 on failure.

local mode, folder, name, kind, seconds = arg[1], arg[2], arg[3], arg[4], tonumber(arg[5])

local function fail(message)
  print("FAIL " .. message)
  os.exit(1)
end

-- Where Ardour puts the parameters, and how it passes values: VST3 in plain units among the
-- parameters it shows (the two that cannot be automated come first and are left out), VST2 as
-- 0 .. 1 at the plug-in's own indices. Each setting below gives both values.
local formats = {
  VST3 = { type = ARDOUR.PluginType.VST3, port = function(i) return i - 2 end,
           pick = function(plain, _) return plain end,
           gain_from_host = function(v) return v end, il_from_host = function(v) return v end },
  LXVST = { type = ARDOUR.PluginType.LXVST, port = function(i) return i end,
            pick = function(_, normalized) return normalized end,
            gain_from_host = function(v) return v * 120 - 60 end,
            il_from_host = function(v) return v * 94 - 70 end },
}
local format = formats[kind]
if not format then fail("unknown plug-in type " .. tostring(kind)) end
local kType, kSync, kWrite, kRmsLayout, kRmsGain = 2, 3, 4, 5, 6
local kOutRmsMl, kEbuLayout, kOutEbuIl = 13, 18, 22
local kOn = format.pick(1, 1)

local backend = AudioEngine:set_backend("None (Dummy)", "", "")
if not backend then fail("no dummy backend") end
backend:set_driver("Normal Speed")
backend:set_device_name("Sine Wave")
ARDOUR.config():set_processor_usage(1)

local new_session = mode == "create" or mode == "surround"
if new_session then
  if not create_session(folder, name, 48000) then fail("cannot create the session") end
elseif mode == "reload" or mode == "play" then
  if not load_session(folder, name) then fail("cannot load the session") end
else
  fail("unknown mode " .. tostring(mode))
end
Session:cfg():set_use_transport_fades(false)

-- A new track with the plug-in, or nil and the reason.
local function new_track(track_name, channels)
  local track = Session:new_audio_track(channels, channels, nil, 1, track_name,
                                        ARDOUR.PresentationInfo.max_order,
                                        ARDOUR.TrackMode.Normal, true):front()
  -- As the editor's track dialog does: strict I/O keeps a track's channel count whatever the
  -- plug-in's.
  track:set_strict_io(ARDOUR.config():get_strict_io())
  local proc = ARDOUR.LuaAPI.new_plugin_with_time_domain(Session, "Nivolux5nogpu", format.type,
                                                         Temporal.TimeDomain.AudioTime, "")
  if proc:isnil() then return nil, "the plug-in is not in the scan cache" end
  if track:add_processor_by_index(proc, 0, nil, true) ~= 0 then return nil, "insert refused" end
  return track
end

-- The track with the plug-in: a new one in a new session, the saved one in a loaded session; or
-- nil and the reason.
local function session_track(track_name, channels)
  if new_session then return new_track(track_name, channels) end
  if Session:unknown_processors():size() > 0 then return nil, "plug-in not restored" end
  local track = Session:route_by_name(track_name):to_track()
  if track:isnil() then return nil, "track " .. track_name .. " missing" end
  return track
end

local function control(insert, index)
  return insert:to_automatable():automation_control(
    Evoral.Parameter(ARDOUR.AutomationType.PluginAutomation, 0, format.port(index)), false)
end

local function set(insert, index, value)
  control(insert, index):set_value(value, PBD.GroupControlDisposition.NoGroup)
end

local function param(insert, index)
  return ARDOUR.LuaAPI.get_plugin_insert_param(insert, format.port(index), false)
end

local function roll_from_start()
  Session:request_locate(0, false, ARDOUR.LocateTransportDisposition.MustStop,
                         ARDOUR.TransportRequestSource.TRS_UI)
  ARDOUR.LuaAPI.usleep(200000)
  Session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
end

local function stop()
  Session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
  ARDOUR.LuaAPI.usleep(300000)
end

-- The stereo session. Everything that holds session objects lives in these functions, so the
-- session can close.
local function run_stereo()
  local track, problem = session_track("Test", 2)
  if not track then return problem end
  local proc = track:nth_plugin(0)
  if proc:isnil() then return "no plug-in on the track" end
  local insert = proc:to_insert()
  if insert:plugin(0):name() ~= "Nivolux5nogpu" then return "wrong plug-in" end
  if mode == "create" then set(insert, kRmsGain, format.pick(-20, 40 / 120)) end
  track:monitoring_control():set_value(ARDOUR.MonitorChoice.MonitorInput,
                                       PBD.GroupControlDisposition.NoGroup)
  if mode == "create" and kind == "LXVST" then
    -- The plug-in writes its results as parameter changes; Ardour records them while the
    -- transport rolls.
    set(insert, kWrite, kOn)
    local out = control(insert, kOutRmsMl)
    out:set_automation_state(ARDOUR.AutoState.Write)
    roll_from_start()
    ARDOUR.LuaAPI.usleep(1200000)
    print(string.format("AUTOMATION %d %.2f", out:alist():size(), out:get_value() * 168 - 144))
    stop()
    out:set_automation_state(ARDOUR.AutoState.Off)
  else
    -- Let audio run through the plug-in for a while.
    ARDOUR.LuaAPI.usleep(800000)
  end
  local meter = track:peak_meter()
  print(string.format("LEVEL %.2f", meter:meter_level(0, ARDOUR.MeterType.MeterPeak)))
  print(string.format("GAIN %.2f", format.gain_from_host(param(insert, kRmsGain))))
  if mode == "reload" then
    -- Ardour hands a VST2 plug-in separate output arrays: the channel that is not measured
    -- must still come out as it went in.
    set(insert, kRmsLayout, format.pick(1, 0.25)) -- "Left"
    local function levels()
      return string.format("%.2f %.2f", meter:meter_level(0, ARDOUR.MeterType.MeterPeak),
                           meter:meter_level(1, ARDOUR.MeterType.MeterPeak))
    end
    ARDOUR.LuaAPI.usleep(800000)
    local after = levels()
    track:set_meter_point(ARDOUR.MeterPoint.MeterInput)
    ARDOUR.LuaAPI.usleep(500000)
    print("CHANNELS " .. levels() .. " " .. after)
    track:set_meter_point(ARDOUR.MeterPoint.MeterPostFader)
  end
  return nil
end

-- The surround session: a 5.1 track and a stereo track, each measuring its whole layout.
local function run_surround()
  local tracks = { { name = "Surround", channels = 6, layout = format.pick(4, 1) },
                   { name = "Stereo", channels = 2, layout = format.pick(1, 0.25) } }
  local inserts = {}
  for i, t in ipairs(tracks) do
    local track, problem = session_track(t.name, t.channels)
    if not track then return problem end
    if mode == "play" then
      if track:playlist():region_list():size() ~= 1 then return t.name .. " holds no region" end
      track:monitoring_control():set_value(ARDOUR.MonitorChoice.MonitorDisk,
                                           PBD.GroupControlDisposition.NoGroup)
    end
    inserts[i] = track:nth_plugin(0):to_insert()
    if mode == "surround" then
      -- With "Sync" the measurement starts with the transport, as the file does.
      set(inserts[i], kType, format.pick(1, 0.5)) -- EBU
      set(inserts[i], kEbuLayout, t.layout)
      set(inserts[i], kSync, kOn)
      set(inserts[i], kWrite, kOn)
    end
  end
  if mode == "surround" then return nil end

  roll_from_start()
  -- The integrated loudness of the whole region: silence after it is below the gate.
  local rate = Session:nominal_sample_rate()
  local deadline = ARDOUR.LuaAPI.monotonic_time() + (seconds + 5) * 1000000
  while Session:transport_sample() < (seconds + 0.3) * rate do
    if ARDOUR.LuaAPI.monotonic_time() > deadline then return "the transport did not roll" end
    ARDOUR.LuaAPI.usleep(50000)
  end
  print(string.format("INSTANCES %d %d", inserts[1]:get_count(), inserts[2]:get_count()))
  print(string.format("LOUDNESS %.2f %.2f", format.il_from_host(param(inserts[1], kOutEbuIl)),
                      format.il_from_host(param(inserts[2], kOutEbuIl))))
  stop()
  return nil
end

local problem
if mode == "create" or mode == "reload" then
  problem = run_stereo()
else
  problem = run_surround()
end
collectgarbage("collect")
collectgarbage("collect")
if problem == nil and Session:save_state("", false, false, false, false, false) ~= 0 then
  problem = "save failed"
end
close_session()
if problem ~= nil then fail(problem) end
print("DONE")
