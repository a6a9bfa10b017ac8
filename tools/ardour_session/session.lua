-- Drives Ardour 7 headless (ardour7-lua, JACK's dummy back end) through what a user does with
-- Orbiflux in a session: insert the VST3 or the LV2 on a stereo track fed by a sine,
-- set values by hand, export, save, close; then reopen, read the values back and export
-- again. Run through run.sh, which prepares a private home folder and JACK, and checks the
-- results:
--
--     bash tools/ardour_session/run.sh <build folder>
--
-- ORBIFLUX_ARDOUR_STEP is "create" or "reopen", ORBIFLUX_ARDOUR_FORMAT "VST3" or "LV2",
-- ORBIFLUX_ARDOUR_DIR the session folder.

local step = os.getenv ("ORBIFLUX_ARDOUR_STEP")
local dir = os.getenv ("ORBIFLUX_ARDOUR_DIR")
local formats = { os.getenv ("ORBIFLUX_ARDOUR_FORMAT") }
local name = "orbiflux"
local rate = 48000
local wavPreset = "75969a1c-3133-4694-864b-a1fa50e43348" -- Ardour's "WAV @ session-rate"

-- The values of the hand-made setting, normalised, by parameter ID.
local setting = { TDEPTH = 0.8, TFREQ = 0.5, PTYPE = 0.5, PDEPTH = 0.6, MIX = 0.75 }

-- Host indices of the VST3's automatable parameters (HQ is not automatable, so the host
-- leaves it out and the gains move up by one).
local vst3Index = { TTYPE = 0, TWAVE = 1, TFREQ = 2, TDEPTH = 3, PTYPE = 4, PWAVE = 5, PFREQ = 6,
                    PDEPTH = 7, SYNC = 8, LINK = 9, MIX = 10, IGAIN = 11, OGAIN = 12 }

-- Every line is flushed at once: with its output in a file, Ardour keeps it in a buffer that is
-- lost when Ardour crashes, which Ardour 7.3 does now and then in its own exit after the script
-- has ended; run.sh reads these lines.
local function say (line)
	print (line)
	io.stdout:flush ()
end

local function lv2Control (proc, id)
	local a = proc:to_automatable ()
	for param in a:all_automatable_params ():iter () do
		local c = a:automation_control (param, false)
		if c and c:name ():sub (-(#id + 1)) == ":" .. id then
			return c
		end
	end
	return nil
end

local function orbiflux (track)
	for i = 0, 8 do
		local p = track:nth_plugin (i)
		if p:isnil () then break end
		if p:display_name ():find ("Orbiflux") then return p end
	end
	return nil
end

local function report (label, proc, isVst3)
	for id, want in pairs (setting) do
		local value
		if isVst3 then
			value = ARDOUR.LuaAPI.get_processor_param (proc, vst3Index[id], true)
		else
			local c = lv2Control (proc, id)
			value = c and c:get_value () or -1
		end
		say (string.format ("VALUE %s %s %.6f %.6f", label, id, value, want))
	end
end

local function export (file)
	local e = Session:simple_export ()
	assert (e:set_preset (wavPreset), "no WAV export preset")
	e:set_folder (dir)
	e:set_name (file)
	e:set_range (0, 3 * rate)
	assert (e:run_export (), "export failed")
	-- Ardour 7.3 frees an export object twice when it outlives the session or is collected:
	-- the object is kept, and the script ends with os.exit without closing the session
	-- (what there is to keep has been saved) and without collecting the Lua state.
	exporters = exporters or {}
	table.insert (exporters, e)
	say ("EXPORTED " .. file)
end

AudioEngine:set_backend ("JACK", "", "")

if step == "create" then
	local s = create_session (dir, name, rate)
	assert (s, "could not create the session")

	for _, format in ipairs (formats) do
		local tracks = Session:new_audio_track (2, 2, nil, 1, format, ARDOUR.PresentationInfo.max_order,
		                                        ARDOUR.TrackMode.Normal, true)
		local track = tracks:front ()
		local gen = ARDOUR.LuaAPI.new_luaproc (Session, "SinGen")
		track:add_processor_by_index (gen, 0, nil, true)
		ARDOUR.LuaAPI.set_processor_param (gen, 0, 220)

		local proc
		if format == "VST3" then
			proc = ARDOUR.LuaAPI.new_plugin (Session, "Orbiflux", ARDOUR.PluginType.VST3, "")
		else
			proc = ARDOUR.LuaAPI.new_plugin (Session, "https://www.zelvora.com/plugins/orbiflux", ARDOUR.PluginType.LV2, "")
		end
		assert (not proc:isnil (), "could not load the " .. format)
		track:add_processor_by_index (proc, 1, nil, true)

		-- The engine runs a few cycles between inserting and setting, as in a session.
		ARDOUR.LuaAPI.usleep (300000)

		for id, value in pairs (setting) do
			if format == "VST3" then
				assert (ARDOUR.LuaAPI.set_processor_param (proc, vst3Index[id], value))
			else
				local c = lv2Control (proc, id)
				assert (c, "no LV2 control " .. id)
				c:set_value (value, PBD.GroupControlDisposition.NoGroup)
			end
		end
	end

	ARDOUR.LuaAPI.usleep (1000000)
	Session:save_state ("", false, false, false, false, false)
	say ("SAVED")
	export ("before")
	say ("DONE")
	os.exit (0)
else
	local s = load_session (dir, name)
	assert (s, "could not reopen the session")
	ARDOUR.LuaAPI.usleep (1000000)

	for _, format in ipairs (formats) do
		local track = Session:route_by_name (format)
		assert (not track:isnil (), "no track " .. format)
		local proc = orbiflux (track)
		assert (proc, "no Orbiflux on " .. format)
		report (format, proc, format == "VST3")
	end

	export ("after")
	say ("DONE")
	os.exit (0)
end
