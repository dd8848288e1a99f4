-- The demo game's main script: the program runs it after start-up.
--
--   quindle demo [assets folder]
--
-- It opens the window, builds the scene (demo/world.lua) with its map
-- (demo/map.lua), the camera (demo/camera.lua), the sound (demo/sound.lua)
-- and the user interface (demo/gui.lua), and runs the frame loop
-- until the window is closed or Escape is pressed. The assets (the floor
-- texture and its far-look atlas, the XM tune, the Ogg Vorbis chime) are
-- made by the build; the
-- folder holding them is the first argument after the game folder
-- (scripts/run passes the build's), else "assets" in the game folder.
--
-- With the environment variable CI set, a fixed script of inputs runs
-- (demo/autopilot.lua), the demo saves a screenshot to
-- $TMPDIR/quindle-demo-screenshot.png (TMPDIR defaults to /tmp), prints
-- what it saw and ends by itself.
--
-- For the benchmark (bench/bench_demo.cpp): with DEMO_FRAMES=n the demo ends
-- after n frames and prints the frame rate and the share of the run each
-- performance-metrics area took; DEMO_SCENE=empty runs the same window and
-- loop with nothing in the scene.
print("Hello from the quindle demo!")

local world = require("world.lua")
local map = require("map.lua")
local gui = require("gui.lua")
local camera = require("camera.lua")
local sound = require("sound.lua")
local autopilot = require("autopilot.lua")

local unattended = os.getenv("CI") ~= nil
local frame_limit = tonumber(os.getenv("DEMO_FRAMES") or "")
local empty_scene = os.getenv("DEMO_SCENE") == "empty"
local temp_folder = os.getenv("TMPDIR") or "/tmp"
local assets = arg[1] or "res://assets"
local width, height = 640, 480
if unattended then
	width, height = 400, 300
end

local main = Main:create(VideoMode(width, height, false, false))
main:set_window_title("quindle demo")
print("running on " .. main:get_platform_name())
local renderer = Renderer:get_singleton()

class("DemoLoop", Lua__SceneMainLoop)

function DemoLoop:__init__()
	self.steps = 0
	self.frames = 0
	self.quit = false
end

-- Everything the scene holds hangs below one root; the loop holds the root.
function DemoLoop:build()
	self.root = SceneNode()
	self.root:set_name("demo")
	self:set_scene_tree(self.root)
	-- The loop names no mode constants for scripts; the nodes carry the same bits.
	self:set_process_flags(Node.MODE_FLAG_GAME)

	world.add_light(renderer)
	local floor_texture = world.load_texture(renderer, assets .. "/floor.png")
	self.world_map = map.build(renderer, IAPI_Persist:get_singleton(), self.root, assets, floor_texture)

	self.ball = world.add_ball(renderer, self.root, Vector3(11, 6, 15), 0.75)
	self.ball_resting = false
	self.ball_y = 6
	self.view = camera.new(self.root, Vector3(12, 9, 30), 0, -0.4, width / height)

	self.music = sound.start_music(assets .. "/song.xm")
	self.chime = sound.load_chime(assets .. "/chime.ogg")

	-- The handlers are methods of the loop, named: a connection holds its
	-- handler only weakly, so a function written inline here would be
	-- collected, and its button would stop working.
	self.ui = gui.new(width, height)
	self.ui:on_save(self, "save_pressed")
	self.ui:on_volume(80, self, "volume_changed")
	AudioServer:get_singleton():set_music_volume(0.8)
	self.rate_frames, self.rate_since = 0, main:get_running_time()
end

-- The time the demo's own Lua takes, as the benchmark reads it.
local function begin_scripts()
	PerformanceMetrics:begin_area(PerformanceMetrics.SECTION_PROCESS, "scripts")
end
local function end_scripts()
	PerformanceMetrics:end_area(PerformanceMetrics.SECTION_PROCESS, "scripts")
end

function DemoLoop:event_user(event)
	if not self.view then
		return
	end
	if event.type == InputEvent.KEY and event.key.pressed and event.key.scancode == KEY_ESCAPE then
		self.quit = true
		return
	end
	PerformanceMetrics:begin_area(PerformanceMetrics.SECTION_PROCESS, "gui")
	self.ui:event(event)
	PerformanceMetrics:end_area(PerformanceMetrics.SECTION_PROCESS, "gui")
	self.view:event(event)
end

-- The window was closed.
function DemoLoop:request_quit_user()
	self.quit = true
end

-- The ball rests once it has stopped falling: the chime rings when it
-- lands.
function DemoLoop:watch_ball()
	local y = self.ball:get_global_matrix():get_translation().y
	if not self.ball_resting and self.steps > 10 and math.abs(y - self.ball_y) < 0.001 then
		self.ball_resting = true
		sound.ring(self.chime)
	end
	self.ball_y = y
end

function DemoLoop:save_pressed()
	self:save_map()
	sound.ring(self.chime)
end

-- percent: the slider's value, 0 to 100.
function DemoLoop:volume_changed(percent)
	AudioServer:get_singleton():set_music_volume(percent / 100)
end

-- The save button's work. With the autopilot the save is checked too: the
-- map loaded back, both are written as map files for the test to compare.
function DemoLoop:save_map()
	local check = self.pilot and temp_folder or nil
	local saved, saved_file, loaded_file = map.save(self.world_map, check)
	if saved and check then
		print("demo: map files " .. saved_file .. " " .. loaded_file)
	end
end

-- Once per due step (30 a second); true ends the frame loop.
function DemoLoop:iteration_user(time)
	begin_scripts()
	local quit = self:step(time)
	end_scripts()
	return quit
end

function DemoLoop:step(time)
	self.steps = self.steps + 1
	if self.view then
		self.view:step(time)
		self:watch_ball()
	end
	if self.pilot then
		return self:fly_autopilot()
	end
	return self.quit or (frame_limit ~= nil and self.frames >= frame_limit)
end

function DemoLoop:fly_autopilot()
	local step = self.pilot:step()
	if step == autopilot.SAVE_STEP and self.ui then
		-- Whatever only the connections held is gone from here on, as it
		-- would be some seconds into a run: the buttons must still work.
		collectgarbage("collect")
		self.pilot:click(self.ui:save_button_centre())
		self.pilot:wheel_down(self.ui:volume_centre())
		self.pilot:wheel_down(self.ui:volume_centre())
	end
	if self.pilot.shot_requested then
		local path = temp_folder .. "/quindle-demo-screenshot.png"
		if self.pilot:save_shot(path) then
			print("demo: screenshot " .. path .. " " .. width .. "x" .. height)
		else
			print("demo: the screenshot could not be saved to " .. path)
		end
		if self.ui then
			print(string.format("demo: gui window at %d %d %d %d", self.ui:panel_rect()))
		end
		print(string.format("demo: ball rests at %.3f", self.ball_y))
		print(string.format("demo: music volume %.2f", AudioServer:get_singleton():get_music_volume()))
		print("demo: " .. self.frames .. " frames, " .. self.steps .. " steps")
		return true
	end
	local settled = self.ball_resting and step > autopilot.LAST_INPUT_STEP
	self.want_shot = settled or step >= autopilot.MAX_STEPS
	return self.quit
end

-- After the scene, every frame: the interface over it, and the screen copy
-- when the autopilot wants one. The GUI's time is its own area, not the
-- scripts'.
function DemoLoop:draw_user()
	begin_scripts()
	if self.frames == 0 then
		self.started = main:get_running_time()
	end
	self.frames = self.frames + 1
	if self.ui then
		self:show_rate()
	end
	end_scripts()
	if self.ui then
		PerformanceMetrics:begin_area(PerformanceMetrics.SECTION_PROCESS, "gui")
		self.ui:draw(renderer)
		PerformanceMetrics:end_area(PerformanceMetrics.SECTION_PROCESS, "gui")
	end
	if self.want_shot and not self.pilot.shot_requested then
		self.pilot:request_shot(renderer)
	end
end

-- Twice a second: the frames drawn since, and the average time the main
-- loop's draw took, from the performance metrics (which reset it as it is
-- read).
function DemoLoop:show_rate()
	self.rate_frames = self.rate_frames + 1
	local now = main:get_running_time()
	if now - self.rate_since < 500 then
		return
	end
	local draw = PerformanceMetrics:get_area_average(PerformanceMetrics.SECTION_PROCESS, "render")
	self.ui:set_rate_text(string.format("%d fps, draw %d us", self.rate_frames * 1000 / (now - self.rate_since), draw))
	self.rate_frames, self.rate_since = 0, now
end

-- The frame rate of the run, and the share of its time each area took
-- (microseconds of the areas against milliseconds of the run).
function DemoLoop:finish_user()
	if not frame_limit then
		return
	end
	local elapsed = math.max(1, main:get_running_time() - self.started)
	print(string.format("demo: %d frames in %d ms, %.1f fps", self.frames, elapsed, self.frames * 1000 / elapsed))
	local areas = {
		{ "render", PerformanceMetrics.SECTION_PROCESS, "render" },
		{ "physics", PerformanceMetrics.SECTION_PHYSICS, "physics" },
		{ "scripts", PerformanceMetrics.SECTION_PROCESS, "scripts" },
		{ "gui", PerformanceMetrics.SECTION_PROCESS, "gui" },
	}
	for _, area in ipairs(areas) do
		-- An area nothing opened has no table, and asking for it reports.
		local names = List_String_()
		PerformanceMetrics:get_area_list(area[2], names)
		local total = 0
		for i = 0, names:size() - 1 do
			if names[i] == area[3] then
				total = PerformanceMetrics:get_area_total_time(area[2], area[3])
			end
		end
		print(string.format("demo: share %s %.1f%%", area[1], total / 10 / elapsed))
	end
end

local loop = DemoLoop:new()
if not empty_scene then
	loop:build()
end
if unattended then
	loop.pilot = autopilot.new(loop)
	loop.pilot:prepare_shot(renderer, width, height)
end
main:set_main_loop(loop)
main:run()
