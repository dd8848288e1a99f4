-- Step: a directional light, and a sphere for it to light.
local game = require("camera.lua")

local light = game.add({})

function light:setup(loop)
	local renderer = loop.renderer
	self.light = renderer:create_light()
	self.light:set_mode(Light.MODE_DIRECTIONAL)
	-- A directional light comes from the direction of its matrix's +y axis:
	-- it lights the faces that look that way. The identity lights from
	-- straight above; turned 30 degrees about x, +y leans toward +z, where
	-- the camera stands.
	local aim = Matrix4()
	aim:rotate_x(math.rad(30))
	self.light:set_matrix(aim)
	self.light:set_ambient(Color(40, 40, 50))
	self.light:set_diffuse(Color(255, 250, 235))
	self.light:set_specular(Color(60, 60, 60))
	-- A global light lights every object of the scene.
	renderer:get_spatial_indexer():add_global_light(self.light)

	-- A unit sphere (16 bands, 24 segments) at the origin. It has no
	-- material of its own, so it is drawn with the renderer's default one:
	-- a light grey.
	self.sphere = MeshNode()
	self.sphere:set_mesh(renderer:make_sphere(16, 24))
	loop.root:add_child(self.sphere)
end

return game
