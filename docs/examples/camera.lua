-- Step: a camera. It stands 6 units in front of the origin and 2 above,
-- looking at the origin.
local game = require("window.lua")

local camera = game.add({})

function camera:setup(loop)
	self.node = CameraNode()
	local projection = Matrix4()
	-- field of view (degrees, vertical), width / height, near and far planes
	projection:set_projection(60, 640 / 480, 0.1, 100)
	self.node:set_projection_matrix(projection)
	-- A camera looks along its own -z axis: set_lookat turns it to the
	-- target.
	local place = Matrix4()
	place:set_lookat(Vector3(0, 2, 6), Vector3(0, 0, 0), Vector3(0, 1, 0))
	self.node:set_local_matrix(place)
	loop.root:add_child(self.node)
	-- The scene is drawn through the current camera.
	self.node:set_as_current()
end

return game
