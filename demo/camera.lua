-- The demo's camera: it stands somewhere above the floor and looks along a
-- heading (yaw) tilted down (pitch). The arrow keys turn it (left, right)
-- and walk it along the heading (up, down); dragging the mouse with the
-- right button held turns and tilts it.

local camera = {}
camera.__index = camera

local TURN_SPEED = 1.5 -- radians a second while an arrow key is held
local WALK_SPEED = 6 -- units a second
local MOUSE_TURN = 0.01 -- radians a pixel
local RIGHT_BUTTON_MASK = 4

function camera.new(parent, position, yaw, pitch, aspect)
	local self = setmetatable({}, camera)
	self.node = CameraNode()
	self.node:set_name("camera")
	local projection = Matrix4()
	projection:set_projection(60, aspect, 0.1, 200)
	self.node:set_projection_matrix(projection)
	parent:add_child(self.node)
	self.node:set_as_current()
	self.position = position
	self.yaw = yaw
	self.pitch = pitch
	self.held = {}
	self:place()
	return self
end

function camera:place()
	local direction = Vector3(math.sin(self.yaw) * math.cos(self.pitch), math.sin(self.pitch), -math.cos(self.yaw) * math.cos(self.pitch))
	local target = Vector3(self.position.x + direction.x, self.position.y + direction.y, self.position.z + direction.z)
	local look = Matrix4()
	look:set_lookat(self.position, target, Vector3(0, 1, 0))
	self.node:set_local_matrix(look)
end

-- Lua 5.1 has no bit operators: true when p_bit (a power of two) is set.
local function has_bit(value, bit)
	return math.floor(value / bit) % 2 == 1
end

local steering = { [KEY_LEFT] = true, [KEY_RIGHT] = true, [KEY_UP] = true, [KEY_DOWN] = true }

-- True when the event moved the camera.
function camera:event(event)
	if event.type == InputEvent.KEY and steering[event.key.scancode] then
		self.held[event.key.scancode] = event.key.pressed or nil
		return true
	end
	if event.type == InputEvent.MOUSE_MOTION and has_bit(event.mouse_motion.button_mask, RIGHT_BUTTON_MASK) then
		self.yaw = self.yaw + event.mouse_motion.relative_x * MOUSE_TURN
		self.pitch = math.max(-1.4, math.min(1.4, self.pitch - event.mouse_motion.relative_y * MOUSE_TURN))
		self:place()
		return true
	end
	return false
end

function camera:step(time)
	local turn = (self.held[KEY_RIGHT] and 1 or 0) - (self.held[KEY_LEFT] and 1 or 0)
	local walk = (self.held[KEY_UP] and 1 or 0) - (self.held[KEY_DOWN] and 1 or 0)
	if turn == 0 and walk == 0 then
		return
	end
	self.yaw = self.yaw + turn * TURN_SPEED * time
	local distance = walk * WALK_SPEED * time
	self.position = Vector3(self.position.x + math.sin(self.yaw) * distance, self.position.y, self.position.z - math.cos(self.yaw) * distance)
	self:place()
end

return camera
