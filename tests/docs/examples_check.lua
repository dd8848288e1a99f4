-- The examples test's own step: it runs the example game up to the step
-- named by EXAMPLE_STEP and, as a part added after that step's, checks
-- what a user would see and do:
--   EXAMPLE_PROBES="x,y;x,y..."  prints the colour of those pixels of the
--                                window ("check: pixel x y r g b") once
--                                the ball has had time to land
--   EXAMPLE_CLICK=1               after a full garbage collection, clicks
--                                the dialog's button as the mouse would
local game = require(os.getenv("EXAMPLE_STEP") .. ".lua")

local check = game.add({})
local SHOT_STEP, CLICK_STEP = 50, 20

local function button_event(x, y, pressed)
	local event = InputEvent()
	event.type = InputEvent.MOUSE_BUTTON
	event.mouse_button.button_index = 1
	event.mouse_button.pressed = pressed
	event.mouse_button.x = x
	event.mouse_button.y = y
	event.mouse_button.global_x = x
	event.mouse_button.global_y = y
	return event
end

function check:setup(loop)
	local probes = os.getenv("EXAMPLE_PROBES")
	if probes then
		self.probes = {}
		for x, y in string.gmatch(probes, "(%d+),(%d+)") do
			table.insert(self.probes, { tonumber(x), tonumber(y) })
		end
		-- the window's copy, made at the end of a frame
		self.texture = loop.renderer:create_texture()
		self.texture:create(640, 480, Image.FORMAT_RGB, 0)
	end
end

function check:step(loop)
	if os.getenv("EXAMPLE_CLICK") and loop.steps == CLICK_STEP then
		collectgarbage("collect")
		for _, part in ipairs(game.parts) do
			if part.button then
				part.window:check_for_updates()
				local pos, size = part.button:get_global_pos(), part.button:get_assigned_size()
				local x, y = pos.x + math.floor(size.x / 2), pos.y + math.floor(size.y / 2)
				print("check: clicking at " .. x .. " " .. y)
				loop:event(button_event(x, y, true))
				loop:event(button_event(x, y, false))
			end
		end
	end
	if self.requested and not self.probed then
		self.probed = true
		local image = Image()
		if self.texture:copy_area(0, 0, 640, 480, image) ~= 0 then
			print("check: the window could not be copied")
			return
		end
		for _, p in ipairs(self.probes) do
			local c = image:get_pixel(p[1], p[2])
			print(string.format("check: pixel %d %d %d %d %d", p[1], p[2], c.r, c.g, c.b))
		end
	end
end

function check:draw(loop)
	if self.texture and loop.steps >= SHOT_STEP and not self.requested then
		loop.renderer:render_to_texture(self.texture)
		self.requested = true
	end
end

return game
