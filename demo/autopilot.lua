-- The demo's fixed run, used when the environment variable CI is set: a
-- script of inputs handed to the main loop as if they came from the
-- keyboard and the mouse, step by step, then a screenshot through the
-- renderer's screen copy and the end of the run.

local autopilot = {}
autopilot.__index = autopilot

local function key(scancode, pressed)
	local event = InputEvent()
	event.type = InputEvent.KEY
	event.key.scancode = scancode
	event.key.pressed = pressed
	return event
end

local function right_drag(dx, dy)
	local event = InputEvent()
	event.type = InputEvent.MOUSE_MOTION
	event.mouse_motion.button_mask = 4
	event.mouse_motion.relative_x = dx
	event.mouse_motion.relative_y = dy
	return event
end

-- step -> the events queued at that step. The camera turns left, walks
-- forward, turns back right, and is dragged round a little.
local inputs = {
	[5] = { key(KEY_LEFT, true) },
	[15] = { key(KEY_LEFT, false) },
	[20] = { key(KEY_UP, true) },
	[35] = { key(KEY_UP, false) },
	[40] = { key(KEY_RIGHT, true) },
	[50] = { key(KEY_RIGHT, false) },
}
for step = 55, 64 do
	inputs[step] = { right_drag(2, -1) }
end

autopilot.LAST_INPUT_STEP = 64
autopilot.SAVE_STEP = 30 -- the save button is clicked once, the volume turned down two notches
autopilot.MAX_STEPS = 150 -- five seconds of game time at most

function autopilot.new(loop)
	local self = setmetatable({}, autopilot)
	self.loop = loop
	self.steps = 0
	return self
end

-- Called once per due step; queued events reach the loop's event_user on
-- the next step, as real input does.
function autopilot:step()
	self.steps = self.steps + 1
	for _, event in ipairs(inputs[self.steps] or {}) do
		self.loop:event(event)
	end
	return self.steps
end

local function mouse_button(index, x, y, pressed)
	local event = InputEvent()
	event.type = InputEvent.MOUSE_BUTTON
	event.mouse_button.button_index = index
	event.mouse_button.pressed = pressed
	event.mouse_button.x = x
	event.mouse_button.y = y
	event.mouse_button.global_x = x
	event.mouse_button.global_y = y
	return event
end

local LEFT_BUTTON, WHEEL_DOWN = 1, 5

-- A click of the left button at (x, y), as the mouse would give it.
function autopilot:click(x, y)
	self.loop:event(mouse_button(LEFT_BUTTON, x, y, true))
	self.loop:event(mouse_button(LEFT_BUTTON, x, y, false))
end

-- One notch of the mouse wheel toward the user at (x, y).
function autopilot:wheel_down(x, y)
	self.loop:event(mouse_button(WHEEL_DOWN, x, y, true))
	self.loop:event(mouse_button(WHEEL_DOWN, x, y, false))
end

-- Writes the bytes of a DVector<Uint8> to a file; false when it could not.
local function write_bytes(path, bytes)
	local file = io.open(path, "wb")
	if not file then
		return false
	end
	local chunk = {}
	for i = 0, bytes:size() - 1 do
		chunk[#chunk + 1] = string.char(bytes:get(i))
		if #chunk == 4096 then
			file:write(table.concat(chunk))
			chunk = {}
		end
	end
	file:write(table.concat(chunk))
	return file:close() ~= nil
end

-- A texture the size of the window, which the renderer's screen copy fills
-- at the end of the frame in which request_shot ran.
function autopilot:prepare_shot(renderer, width, height)
	self.shot = renderer:create_texture()
	self.width = width
	self.height = height
	return self.shot:create(width, height, Image.FORMAT_RGB, 0) == 0
end

function autopilot:request_shot(renderer)
	renderer:render_to_texture(self.shot)
	self.shot_requested = true
end

-- The copied screen as a PNG at p_path; true when written.
function autopilot:save_shot(path)
	local image = Image()
	if self.shot:copy_area(0, 0, self.width, self.height, image) ~= 0 then
		return false
	end
	return write_bytes(path, PNG_MemCompress:compress(image))
end

return autopilot
