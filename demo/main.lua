-- The demo game's main script: the program runs it after start-up. It
-- greets, opens the window and runs a main loop until the window is closed
-- or Escape is pressed. With the environment variable CI set (the test
-- suite sets it), it ends by itself after a few steps; it saves nothing.
print("Hello from the quindle demo!")

local unattended = os.getenv("CI") ~= nil

class("DemoLoop", Lua__SceneMainLoop)

function DemoLoop:__init__()
	self.steps = 0
	self.quit = false
end

function DemoLoop:event_user(event)
	if event.type == InputEvent.KEY and event.key.pressed and event.key.scancode == KEY_ESCAPE then
		self.quit = true
	end
end

-- The window was closed.
function DemoLoop:request_quit_user()
	self.quit = true
end

-- Once per due step (30 a second); true ends the frame loop.
function DemoLoop:iteration_user(time)
	self.steps = self.steps + 1
	return self.quit or (unattended and self.steps >= 5)
end

local main = Main:create()
main:set_window_title("quindle demo")
print("running on " .. main:get_platform_name())
main:set_main_loop(DemoLoop:new())
main:run()
