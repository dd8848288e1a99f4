-- Step: meshes. A floor built by hand from a surface's arrays, with a
-- material of its own, and the renderer's ready-made test cube.
local game = require("light.lua")

local floor = game.add({})

-- A Variant holding the numbers of t, the form a surface takes its arrays
-- in.
local function reals(t)
	local v = Variant(Variant.REAL_ARRAY, #t)
	for i, x in ipairs(t) do
		v:array_set_real(i - 1, x)
	end
	return v
end

-- A square of 8 x 8 units at y = -1, facing up, as two triangles. A
-- triangle is seen from the side where its corners go clockwise: here,
-- from above.
local function floor_mesh(renderer, material)
	local surface = renderer:create_surface()
	local format = Surface.FORMAT_ARRAY_VERTEX + Surface.FORMAT_ARRAY_NORMAL
	surface:create(Surface.PRIMITIVE_TRIANGLES, format, 0, 6, Surface.NO_INDEX_ARRAY)
	surface:set_array(Surface.ARRAY_VERTEX, reals({
		-4, -1, -4, 4, -1, -4, 4, -1, 4,
		-4, -1, -4, 4, -1, 4, -4, -1, 4,
	}))
	surface:set_array(Surface.ARRAY_NORMAL, reals({
		0, 1, 0, 0, 1, 0, 0, 1, 0,
		0, 1, 0, 0, 1, 0, 0, 1, 0,
	}))
	surface:set_material(material)
	local mesh = renderer:create_mesh()
	mesh:add_surface(surface)
	return mesh
end

function floor:setup(loop)
	local renderer = loop.renderer
	-- A material is set through its properties: colours, flags, values and
	-- textures by name ("color/diffuse", "flags/double_sided",
	-- "vars/shininess", "textures/diffuse", ...).
	self.material = renderer:create_material()
	self.material:set("color/diffuse", Variant(Color(90, 150, 80)))
	self.material:set("color/ambient", Variant(Color(90, 150, 80)))
	self.node = MeshNode()
	self.node:set_mesh(floor_mesh(renderer, self.material))
	loop.root:add_child(self.node)

	-- The test cube spans -1 to +1 on every axis; its material shows the
	-- renderer's error texture (a colour ramp under a grid), the texture
	-- that stands in for one that did not load.
	self.cube = MeshNode()
	self.cube:set_mesh(renderer:get_test_cube())
	local place = Matrix4()
	place:set_translation(Vector3(-2.5, 0, -1))
	place:scale(0.6, 0.6, 0.6)
	self.cube:set_local_matrix(place)
	loop.root:add_child(self.cube)
end

return game
