-- Step: a window and the main loop. The game is a list of parts; the main
-- loop hands each of them its events, its steps and its drawing.
local game = { parts = {} }

-- A part is a table with any of setup(loop), event(loop, event),
-- step(loop, time), draw(loop) and finish(loop); they are called in the
-- order the parts were added. The list keeps the parts alive.
function game.add(part)
	table.insert(game.parts, part)
	return part
end

local function each(loop, name, ...)
	for _, part in ipairs(game.parts) do
		if part[name] then
			part[name](part, loop, ...)
		end
	end
end

-- Under the test suite (CI set) nobody is there to close the window: the
-- game ends by itself after 60 steps, two seconds or a little more.
local unattended = os.getenv("CI") ~= nil
local UNATTENDED_STEPS = 60

-- The main loop: a Lua class over the engine's scene main loop, whose
-- methods below replace the engine's empty ones.
class("GameLoop", Lua__SceneMainLoop)

function GameLoop:__init__()
	self.steps = 0
	self.quit = false
end

-- Every input event: keys, mouse, joysticks.
function GameLoop:event_user(event)
	if event.type == InputEvent.KEY and event.key.pressed and event.key.scancode == KEY_ESCAPE then
		self.quit = true
	end
	each(self, "event", event)
end

-- Whenever the game's time has moved on by a step (a thirtieth of a
-- second) or more, with that time in seconds; true ends the loop.
function GameLoop:iteration_user(time)
	self.steps = self.steps + 1
	each(self, "step", time)
	return self.quit or (unattended and self.steps >= UNATTENDED_STEPS)
end

-- Every frame, after the scene is drawn.
function GameLoop:draw_user()
	each(self, "draw")
end

-- The window's close button.
function GameLoop:request_quit_user()
	self.quit = true
end

function GameLoop:finish_user()
	each(self, "finish")
end

function game.run()
	local main = Main:create(VideoMode(640, 480, false, false))
	main:set_window_title("My first game")
	print("running on " .. main:get_platform_name())

	local loop = GameLoop:new()
	loop.renderer = Renderer:get_singleton()
	-- Everything in the scene hangs below one root node.
	loop.root = SceneNode()
	loop:set_scene_tree(loop.root)
	-- Nodes, physics included, are processed in game mode.
	loop:set_process_flags(Node.MODE_FLAG_GAME)
	each(loop, "setup")

	main:set_main_loop(loop)
	main:run()
	print("the game ran " .. loop.steps .. " steps")
end

return game
