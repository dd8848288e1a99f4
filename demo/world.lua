-- The pieces of the demo's scene besides the map: the light, the ball that
-- falls onto the map and comes to rest, and the helpers that make meshes,
-- materials and textures. Everything is made through the script interface;
-- what failed to load (a missing texture) shows the renderer's error
-- texture and the scene goes on without it.

local world = {}

-- A Variant holding the numbers of t, as surfaces take their arrays.
local function reals(t)
	local v = Variant(Variant.REAL_ARRAY, #t)
	for i, x in ipairs(t) do
		v:array_set_real(i - 1, x)
	end
	return v
end
world.reals = reals

function world.at(x, y, z)
	local m = Matrix4()
	m:set_translation(Vector3(x, y, z))
	return m
end

function world.material(renderer, color, texture)
	local material = renderer:create_material()
	material:set("color/diffuse", Variant(color))
	material:set("color/ambient", Variant(color))
	if texture then
		material:set("textures/diffuse", Variant(texture))
	end
	return material
end

-- A texture from an image file; when the file is missing or damaged the
-- engine has reported why, and the renderer's error texture stands in.
function world.load_texture(renderer, path)
	local texture = renderer:create_texture()
	if texture:load(path) ~= 0 then
		print("demo: " .. path .. " could not be loaded, showing the error texture")
		return renderer:get_error_texture()
	end
	return texture
end

-- A square of size 2 about the origin, facing up, its texture once across
-- it: the floor of one cell. One corner stands a thousandth above the others: the spatial index
-- never draws an object whose box has no height, and a flat square's has
-- none.
function world.floor_tile_mesh(renderer, material)
	local surface = renderer:create_surface()
	surface:create(Surface.PRIMITIVE_TRIANGLES, Surface.FORMAT_ARRAY_VERTEX + Surface.FORMAT_ARRAY_NORMAL + Surface.FORMAT_ARRAY_TEX_UV_0, 0, 6, Surface.NO_INDEX_ARRAY, 0)
	surface:set_array(Surface.ARRAY_VERTEX, reals({ -1, 0, -1, 1, 0, -1, 1, 0, 1, -1, 0, -1, 1, 0, 1, -1, 0.001, 1 }))
	surface:set_array(Surface.ARRAY_NORMAL, reals({ 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0 }))
	surface:set_array(Surface.ARRAY_TEX_UV_0, reals({ 0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1 }))
	surface:set_material(material)
	local mesh = renderer:create_mesh()
	mesh:add_surface(surface)
	return mesh
end

-- A white directional light from above and behind the camera's start,
-- for every object of the scene.
function world.add_light(renderer)
	local light = renderer:create_light()
	light:set_mode(Light.MODE_DIRECTIONAL)
	local m = Matrix4()
	m:set_lookat(Vector3(4, 10, 8), Vector3(0, 0, 0), Vector3(0, 1, 0))
	light:set_matrix(m)
	light:set_ambient(Color(90, 90, 100))
	light:set_diffuse(Color(230, 225, 210))
	light:set_specular(Color(40, 40, 40))
	renderer:get_spatial_indexer():add_global_light(light)
	return light
end

-- The ball: a rigid body with a sphere volume, drawn by a sphere mesh that
-- moves with it.
function world.add_ball(renderer, parent, position, radius)
	local body = RigidBodyNode()
	body:set_name("ball")
	body:set_volume(SphereVolume(radius))
	body:set_mass(1)
	body:set_friction(0.8)
	body:set_bounce(0.2)
	body:set_local_matrix(world.at(position.x, position.y, position.z))
	parent:add_child(body)

	local mesh = renderer:make_sphere(10, 16)
	local material = world.material(renderer, Color(200, 60, 40))
	for i = 0, mesh:get_surface_count() - 1 do
		mesh:get_surface(i):set_material(material)
	end
	local look = MeshNode()
	look:set_mesh(mesh)
	local scale = Matrix4()
	scale:load_scale(radius, radius, radius)
	look:set_local_matrix(scale)
	body:add_child(look)
	return body
end

return world
