-- The demo's map: three floors of 12 x 12 cells of 2 units, with a floor
-- of stone tiles, a tower and a wall of blocks and a platform on the tower,
-- drawn by the game module's map render node (near cells by their floor
-- models, far ones by their render blocks) and collided with through the
-- map's own body.
--
-- The floor models, the crates standing on the map (its items) and the sky
-- come from the demo's content pack, an object of the object database as a
-- game's packs are: a Lua type ("DemoPack", made by the Lua object factory)
-- over the property bag, which stores one scene per floor model and per
-- item, so that a saved map names them by database path, and which
-- registers the models with the floor-model table when a map (or the demo)
-- loads it. The database keeps scenes but not the meshes the demo makes, so
-- the crates and the sky get their looks from the demo once they are placed.

local world = require("world.lua")

local map = {}

local PACK_PATH = "demo/pack"
local MAP_PATH = "demo/map"
map.PACK_PATH = PACK_PATH
map.MAP_PATH = MAP_PATH

local FLOORS, COLUMNS, ROWS = 3, 12, 12
local FLOOR_HEIGHT, CELL_SIZE = 2, 2
local STONE, BLOCK = 0, 1 -- floor models of the pack, by number
local CRATE = 0 -- the pack's one item
local CRATE_POINTS = 10
-- Where the crates stand: floor, column, row, quarter turns.
local CRATES = { { 0, 6, 3, 0 }, { 0, 7, 4, 1 }, { 2, 2, 2, 0 } }

-- The triangles of a quad a b c d (in order round it), wound as the
-- renderer draws front faces: (b - a) x (c - a) against the outward normal.
local function quad(vertices, uvs, normals, a, b, c, d, n)
	local e1 = Vector3(b.x - a.x, b.y - a.y, b.z - a.z)
	local e2 = Vector3(c.x - a.x, c.y - a.y, c.z - a.z)
	local cross = Vector3(e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x)
	local corners = { { a, 0, 0 }, { b, 1, 0 }, { c, 1, 1 }, { d, 0, 1 } }
	if cross.x * n.x + cross.y * n.y + cross.z * n.z > 0 then
		corners = { corners[1], corners[4], corners[3], corners[2] }
	end
	for _, i in ipairs({ 1, 2, 3, 1, 3, 4 }) do
		local p = corners[i][1]
		table.insert(vertices, p.x)
		table.insert(vertices, p.y)
		table.insert(vertices, p.z)
		table.insert(uvs, corners[i][2])
		table.insert(uvs, corners[i][3])
		table.insert(normals, n.x)
		table.insert(normals, n.y)
		table.insert(normals, n.z)
	end
end

-- A box standing on the cell's floor, p_half to each side of its middle
-- and p_height high: a block filling its cell is 1 and 2.
local function box_mesh(renderer, material, half, height)
	local v, uv, n = {}, {}, {}
	local x0, x1, y0, y1, z0, z1 = -half, half, 0, height, -half, half
	local P = Vector3
	quad(v, uv, n, P(x0, y1, z0), P(x1, y1, z0), P(x1, y1, z1), P(x0, y1, z1), P(0, 1, 0))
	quad(v, uv, n, P(x0, y0, z0), P(x1, y0, z0), P(x1, y0, z1), P(x0, y0, z1), P(0, -1, 0))
	quad(v, uv, n, P(x1, y0, z0), P(x1, y1, z0), P(x1, y1, z1), P(x1, y0, z1), P(1, 0, 0))
	quad(v, uv, n, P(x0, y0, z0), P(x0, y1, z0), P(x0, y1, z1), P(x0, y0, z1), P(-1, 0, 0))
	quad(v, uv, n, P(x0, y0, z1), P(x1, y0, z1), P(x1, y1, z1), P(x0, y1, z1), P(0, 0, 1))
	quad(v, uv, n, P(x0, y0, z0), P(x1, y0, z0), P(x1, y1, z0), P(x0, y1, z0), P(0, 0, -1))
	local surface = renderer:create_surface()
	surface:create(Surface.PRIMITIVE_TRIANGLES, Surface.FORMAT_ARRAY_VERTEX + Surface.FORMAT_ARRAY_NORMAL + Surface.FORMAT_ARRAY_TEX_UV_0, 0, #v / 3, Surface.NO_INDEX_ARRAY, 0)
	surface:set_array(Surface.ARRAY_VERTEX, world.reals(v))
	surface:set_array(Surface.ARRAY_NORMAL, world.reals(n))
	surface:set_array(Surface.ARRAY_TEX_UV_0, world.reals(uv))
	surface:set_material(material)
	local mesh = renderer:create_mesh()
	mesh:add_surface(surface)
	return mesh
end

-- The pack's floor models, made once: the stone floor and the block, each
-- with its look, its collision volume (the triangles of its look) and its
-- tile in the far-look atlas.
local models
local function make_models(renderer, floor_texture)
	local stone = world.floor_tile_mesh(renderer, world.material(renderer, Color(255, 255, 255), floor_texture))
	local block = box_mesh(renderer, world.material(renderer, Color(220, 120, 100), floor_texture), 1, 2)
	map.crate_mesh = box_mesh(renderer, world.material(renderer, Color(200, 160, 60)), 0.6, 1.2)
	local sky = world.material(renderer, Color(110, 150, 210))
	sky:set("flags/shaded", Variant(false))
	sky:set("flags/double_sided", Variant(true))
	map.sky_mesh = renderer:make_sphere(8, 16)
	map.sky_mesh:get_surface(0):set_material(sky)
	models = {
		[STONE] = { mesh = stone, type = Corvelle.TYPE_FLOOR, tile = 0, color = Color(160, 144, 120) },
		[BLOCK] = { mesh = block, type = Corvelle.TYPE_BOX, tile = 1, color = Color(150, 70, 50) },
	}
end

class("DemoPack", Lua__IAPIData)

function DemoPack:get_type()
	return "DemoPack"
end

function DemoPack:is_type(type)
	return type == "DemoPack" or type == "IAPIData" or type == "IAPI"
end

-- What a map asks of its packs: to register their models, and the number
-- of the model whose scene is stored at a path.
function DemoPack:call(method, params)
	if method == "load_map_data" then
		self:register_models()
	elseif method == "get_floor_index" then
		return Variant(self:find("floor_scenes", params[0]:get_string()))
	elseif method == "get_item_index" then
		return Variant(self:find("item_scenes", params[0]:get_string()))
	end
	return Variant()
end

-- The number of the scene stored at p_path in the list p_list; -1 when the
-- pack has none there.
function DemoPack:find(list, path)
	local scenes = self:get(list)
	for i = 0, scenes:size() - 1 do
		if scenes:array_get_string(i) == path then
			return i
		end
	end
	print("demo: the pack has no scene " .. path)
	return -1
end

function DemoPack:register_models()
	local data = Corvelle.MapData:get_singleton()
	data:add_content_pack(self)
	for number = STONE, BLOCK do
		local model = Corvelle.FloorThemeModel()
		model.content_pack = data:get_content_pack_count() - 1
		model.floor_index = number
		model.floor_type = models[number].type
		model.lod_texture_index = models[number].tile
		model.model = models[number].mesh
		model.volume = TriangleMeshVolume(models[number].mesh:get_faces())
		model.color = models[number].color
		data:add_floor(model)
	end
end

-- The pack from the database, stored there first when the database has
-- none yet (the first run).
local function load_pack(persist)
	local db = persist:get_db()
	if db:get_ID(PACK_PATH) == OBJ_INVALID_ID then
		local pack = DemoPack:new()
		local scenes = Variant(Variant.STRING_ARRAY, 2)
		for number = STONE, BLOCK do
			local scene = SceneNode()
			scene:set_name("floor_" .. number)
			local path = PACK_PATH .. "/floors/" .. number
			persist:save(path, scene)
			pack:set("floors/" .. number .. "/scene", Variant(scene))
			-- As maps name it: the database's own spelling of the path.
			scenes:array_set_string(number, db:get_path(scene:get_ID()))
		end
		pack:set("floor_scenes", scenes)
		local crate = Corvelle.MapItemScene()
		crate:set_name("crate")
		local script = List_Variant_()
		script:push_back(Variant("crate.lua"))
		crate:call("set_script", script)
		local items = Variant(Variant.STRING_ARRAY, 1)
		persist:save(PACK_PATH .. "/items/" .. CRATE, crate)
		items:array_set_string(CRATE, db:get_path(crate:get_ID()))
		pack:set("item_scenes", items)
		pack:set("items/" .. CRATE .. "/points", Variant(CRATE_POINTS))
		local sky = SceneNode()
		sky:set_name("sky")
		persist:save(PACK_PATH .. "/sky", sky)
		persist:save(PACK_PATH, pack)
	end
	return persist:load(PACK_PATH)
end

-- The far look of the floor models: the map data reads it from a fixed
-- place of the game folder, so the build's atlas is copied there.
local function place_floor_atlas(assets)
	local dir = DirAccess:create()
	dir:make_dir("res://textures")
	dir:copy(assets .. "/floor_lod.png", "res://textures/floor_lod.png")
end

local function place_crates(m, pack, persist)
	for _, at in ipairs(CRATES) do
		local item = Corvelle.Item()
		item.node = persist:load(PACK_PATH .. "/items/" .. CRATE, Corvelle.MapItemScene())
		item.content_pack = pack
		item.points = CRATE_POINTS
		item.orientation = at[4]
		m:add_item(at[1], at[2], at[3], item)
	end
end

-- The looks the database does not keep: a crate on each item scene, and
-- the dome of the sky.
local function dress(m)
	for _, at in ipairs(CRATES) do
		if m:has_item(at[1], at[2], at[3]) then
			local look = MeshNode()
			look:set_mesh(map.crate_mesh)
			m:get_item(at[1], at[2], at[3]).node:add_child(look)
		end
	end
	local sky = m:get_skybox()
	if sky then
		local dome = MeshNode()
		dome:set_mesh(map.sky_mesh)
		local scale = Matrix4()
		scale:load_scale(150, 150, 150)
		dome:set_local_matrix(scale)
		sky:add_child(dome)
	end
end

local function fill(m, base)
	local function put(floor, col, row, model)
		local cell = Corvelle.Cell()
		cell.floor_theme = base + model
		m:get_floor(floor):set_cell(col, row, cell)
	end
	for col = 0, COLUMNS - 1 do
		for row = 0, ROWS - 1 do
			put(0, col, row, STONE)
		end
	end
	for col = 2, 3 do
		for row = 2, 3 do
			put(0, col, row, BLOCK)
			put(1, col, row, BLOCK)
			put(2, col, row, STONE)
		end
	end
	for row = 6, 10 do
		put(0, 9, row, BLOCK)
	end
end

-- Builds the map below p_parent: the one the database holds when a run
-- saved one, else the demo's own. Returns the map and its render node.
function map.build(renderer, persist, parent, assets, floor_texture)
	place_floor_atlas(assets)
	make_models(renderer, floor_texture)
	-- What the database holds is made again through these: the pack, and
	-- the map and item scenes the game module does not register.
	local factory = LuaIAPIFactory:get_singleton()
	factory:register_type("DemoPack", function()
		return DemoPack:new()
	end)
	factory:register_type("Corvelle::Map", function()
		return Corvelle.Map(FLOOR_HEIGHT, CELL_SIZE, 1, 1, 1)
	end)
	factory:register_type("Corvelle::MapItemScene", function()
		return Corvelle.MapItemScene()
	end)
	local data = Corvelle.MapData()
	local pack = load_pack(persist)
	pack:call("load_map_data", List_Variant_())

	local m = Corvelle.Map(FLOOR_HEIGHT, CELL_SIZE, FLOORS, COLUMNS, ROWS)
	local items = DummyNode()
	items:set_name("items")
	parent:add_child(items)
	m:set_item_parent(items)
	if persist:get_db():get_ID(MAP_PATH) ~= OBJ_INVALID_ID then
		persist:load(MAP_PATH, m)
		print("demo: the map saved last time is loaded")
	else
		fill(m, data:get_pack_index(pack))
		place_crates(m, pack, persist)
		m:set_skybox(persist:load(PACK_PATH .. "/sky"))
		m:set("name", Variant("quindle demo"))
	end
	dress(m)
	m:generate_bundles()
	local node = Corvelle.MapRender(m, data)
	node:set_name("map")
	parent:add_child(node)
	return { data = data, map = m, node = node, pack = pack }
end

-- Saves the map to the object database, where the next run finds it; true
-- when saved. With p_folder, it then loads it back into a map of its own
-- and writes both as map files there, which hold the same bytes when the
-- save kept everything, and returns their paths too.
function map.save(built, folder)
	local persist = IAPI_Persist:get_singleton()
	if persist:save(MAP_PATH, built.map) ~= 0 then
		print("demo: the map could not be saved")
		return false
	end
	print("demo: map saved")
	if not folder then
		return true
	end
	local copy = Corvelle.Map(FLOOR_HEIGHT, CELL_SIZE, 1, 1, 1)
	copy:set_item_parent(DummyNode())
	persist:load(MAP_PATH, copy)
	local saved, loaded = folder .. "/quindle-demo-map-saved.map", folder .. "/quindle-demo-map-loaded.map"
	built.map:serialize_to_file(saved)
	copy:serialize_to_file(loaded)
	return true, saved, loaded
end

return map
