-- Session script for Ardour's Lua session tool, run by scripts/ardour-check.sh (read that first):
--
--   ardour7-lua scripts/ardour-check.lua <module .so> <new session folder>
--
-- Starts Ardour's dummy audio engine (a sine wave on every capture port, no sound card, no display), makes a
-- session with one stereo track that monitors its input, puts the plug-in found at <module .so> on it and a
-- small Lua probe after it, and captures one second of what the plug-in hands on, then one second with the
-- plug-in deactivated (Ardour passes the input through). Fails (exit status 1) when the plug-in is not found
-- or not loaded, or its output is silent or holds a sample that is not finite. Prints what it measured.

local modulePath, sessionFolder = arg[1], arg[2]
local rate = 48000

local sessionOpen = false
local function fail(text)
  print("ardour-check: FAIL: " .. text)
  if sessionOpen then close_session() end
  os.exit(1)
end
if not modulePath or not sessionFolder then fail("usage: ardour-check.lua <module .so> <new session folder>") end

local backend = AudioEngine:set_backend("None (Dummy)", "", "")
if not backend then fail("Ardour has no dummy audio backend") end
backend:set_device_name("Sine Wave")
backend:set_sample_rate(rate)
if AudioEngine:start(false) ~= 0 then fail("the dummy audio engine did not start") end
if not create_session(sessionFolder, "ardour-check", rate) then fail("no session made in " .. sessionFolder) end
sessionOpen = true

local info = nil
for p in ARDOUR.LuaAPI.list_plugins():iter() do
  if p.type == ARDOUR.PluginType.LXVST and p.path == modulePath then info = p end
end
if not info then
  fail("Ardour lists no VST plug-in at " .. modulePath .. " (not scanned, or in no folder of LXVST_PATH)")
end
print(string.format("ardour-check: found \"%s\" by %s, unique id %s", info.name, info.creator, info.unique_id))

local tracks = Session:new_audio_track(2, 2, nil, 1, "Check", ARDOUR.PresentationInfo.max_order,
  ARDOUR.TrackMode.Normal, true)
local track = tracks:front()
track:monitoring_control():set_value(ARDOUR.MonitorChoice.MonitorInput, PBD.GroupControlDisposition.NoGroup)

local plugin = ARDOUR.LuaAPI.new_plugin(Session, info.unique_id, ARDOUR.PluginType.LXVST, "")
if plugin:isnil() then fail("Ardour could not instantiate the plug-in") end
if track:add_processor_by_index(plugin, 0, nil, true) ~= 0 then fail("the plug-in did not go onto the track") end

-- scripts/ardour-check-probe.lua, which the shell script puts in the user's Ardour script folder.
local probe = ARDOUR.LuaAPI.new_luaproc(Session, "ardour-check probe")
if probe:isnil() then fail("Ardour found no \"ardour-check probe\" script") end
if track:add_processor_by_index(probe, 1, nil, true) ~= 0 then fail("the probe did not go onto the track") end

local order = {}
for i = 0, 20 do
  local p = track:nth_processor(i)
  if p:isnil() then break end
  order[#order + 1] = p:display_name()
end
print("ardour-check: the track's processors: " .. table.concat(order, ", "))

local insert = plugin:to_insert()
local vst = insert:plugin(0)
local names = {}
for i = 0, vst:parameter_count() - 1 do
  if vst:parameter_is_input(i) then names[#names + 1] = vst:parameter_label(i) end
end
print("ardour-check: host parameters: " .. table.concat(names, ", "))

local shm = probe:to_insert():plugin(0):to_luaproc():shmem()
local capture = shm:atomic_get_int(2)

-- Captures one second; returns its RMS in dBFS, peak, the number of samples that are not finite.
local function captureSecond(what)
  ARDOUR.LuaAPI.usleep(300000) -- lets a change of state settle (and the plug-in warm up)
  shm:atomic_set_int(1, 0)
  shm:atomic_set_int(0, 1)
  local waited = 0
  while shm:atomic_get_int(1) < capture do
    ARDOUR.LuaAPI.usleep(50000)
    waited = waited + 1
    if waited > 200 then fail("the engine stopped processing (" .. what .. ")") end
  end
  shm:atomic_set_int(0, 0)
  local sum, peak, bad = 0, 0, 0
  for c = 0, 1 do
    local samples = shm:to_float(4 + c * capture):array()
    for i = 1, capture do
      local x = samples[i]
      if x ~= x or x == math.huge or x == -math.huge then
        bad = bad + 1
      else
        sum = sum + x * x
        if math.abs(x) > peak then peak = math.abs(x) end
      end
    end
  end
  local rms = math.sqrt(sum / (2 * capture))
  local db = rms > 0 and 20 * math.log(rms, 10) or -math.huge
  print(string.format("ardour-check: %s: RMS %.2f dBFS, peak %.4f, %d samples not finite", what, db, peak, bad))
  return db, peak, bad
end

if not insert:active() then fail("Ardour left the plug-in inactive") end
local wetDb, wetPeak, wetBad = captureSecond("through the plug-in")
plugin:deactivate()
local dryDb = captureSecond("plug-in deactivated (input passed through)")
plugin:activate()

Session:save_state("", false, false, false, false, false)
close_session()
sessionOpen = false

if wetBad > 0 then fail(wetBad .. " output samples are not finite") end
if wetDb < -60 then fail("the plug-in's output is silent") end
print(string.format("ardour-check: the plug-in changes the level by %.2f dB", wetDb - dryDb))
print("ardour-check: PASS")
