/*
 * Drives the Lua bindings of the game module by running script chunks, reading the results back as
 * text and, in places, checking the same objects from C++. GameScriptTest puts a renderer, a
 * database and a stored pack around the Lua state of its base fixture. Its helpers make_map and
 * then fill_map leave globals such as m, data and scene, which later chunks of the same test rely
 * on. MapServerScriptTest adds a local service, a resolver and global settings, and moves requests
 * along by polling. Teardown releases the script's objects first and then what they point at.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "drivers/posix/dir_access_posix.h"
#include "drivers/posix/tcp_client_posix.h"
#include "fileio/iapi_db_sql.h"
#include "fileio/sql_client_sqlite.h"
#include "game/map.h"
#include "game/map_data.h"
#include "game/map_collision.h"
#include "game/map_render.h"
#include "os/dir_access.h"
#include "os/resolver.h"
#include "os/tcp_client.h"
#include "scene/main/scene_main_loop.h"
#include "tests/game/fake_map_service.h"
#include "tests/game/support/content_pack.h"
#include "tests/lua/bindings/bootstrap_test_support.h"
#include "tests/render/support/indexing_renderer.h"
#include "tests/support/report_recorder.h"
#include "types/global_vars.h"
#include "types/iapi/iapi_persist.h"

#include <tolua++.h>

// The game module (Corvelle) from scripts: floor models and content packs,
// maps built, filled, saved and loaded, the map's render node, and the
// map-service client with its local cache (MapServerScriptTest), over a
// renderer with a real spatial indexer and a throwaway SQLite object
// database that holds the test content pack (its floor scenes and item
// scenes), as a game's database holds its packs.

namespace {

// The raw pointers below belong to the fixture: SetUp makes them and TearDown deletes them in
// dependency order. Globals survive from one run or eval to the next within a test, while a Lua
// local lasts only for its own chunk.
class GameScriptTest : public SceneLoopTest {
protected:
	IndexingRenderer *renderer = nullptr;
	TempDir dir;
	SQL_Client *client = nullptr;
	IAPI_DB_SQL *db = nullptr;

	void SetUp() override {
		SceneLoopTest::SetUp();
		renderer = new IndexingRenderer;
		register_test_pack_types(persist);
		client = new SQL_Client_SQLite(String::from_utf8((dir / "objects.db").c_str()));
		db = new IAPI_DB_SQL(client);
		// A fatal failure in SetUp skips the test body but still runs TearDown, so the members
		// start as null and deleting one that was never made does nothing.
		ASSERT_EQ(db->create_schema(IAPI_DB_SQL::SCHEMA_SQLITE), OK);
		persist->set_db(db);
		// The 3 is the number of floor models that the tests later find in the map data. Types are
		// registered and the database attached before this, because storing the pack goes through
		// both.
		ASSERT_TRUE(store_test_pack(persist, db, "packs/test", 3, 2));
	}
	// What the script holds goes first: maps, nodes and packs point at the
	// renderer's indexer and the database.
	void close_script() {
		// The loop goes while the Lua state is still open; closing the state then finalizes what
		// Lua itself owns, such as the MapData and the map.
		if (SceneMainLoop::get_singleton())
			pool_delete(SceneMainLoop::get_singleton());
		if (L)
			lua_close(L);
		// Clearing L makes a second call harmless: the service fixture closes the script early,
		// and the TearDown it inherits calls this again.
		L = nullptr;
	}
	void TearDown() override {
		close_script();
		// This can only be checked once the state is closed, since the script's MapData is Lua's
		// and lives until then. ADD_FAILURE is not fatal, so the rest of the teardown still runs.
		if (Corvelle::MapData::get_singleton())
			ADD_FAILURE() << "the script left a MapData behind";
		delete renderer;
		// The persistence object outlives the database here, so it is detached first and keeps no
		// pointer to a deleted object.
		if (persist)
			persist->set_db(nullptr);
		// The database was built on the client, so it goes before the client does.
		delete db;
		delete client;
		SceneLoopTest::TearDown();
	}

	// The script's MapData (Lua's), the test pack's floor models in it,
	// and `m`, a map of 2 floors of 4 x 4 cells whose items hang under
	// `items`.
	void make_map() {
		// A failed ASSERT in a helper returns from the helper alone, and the calling test goes on.
		// The constructor's last three numbers are floors, columns and rows; the first two are the
		// 2 and 2 that get_floor_height and get_cell_size give back. pack and first stay global
		// because fill_map needs them.
		ASSERT_EQ(run("persist = IAPI_Persist:get_singleton()\n"
					  "data = Corvelle.MapData()\n"
					  "pack = persist:load('packs/test')\n"
					  "pack:call('load_map_data')\n"
					  "first = data:get_pack_index(pack)\n"
					  "m = Corvelle.Map(2, 2, 2, 4, 4)\n"
					  "items = DummyNode()\n"
					  "m:set_item_parent(items)\n"),
				OK);
	}
	// The engine object of the script's global p_name; null for nil.
	template <class T>
	T *global_object(const char *p_name) {
		// The pop leaves the Lua stack balanced. The pointer stays good only while the object
		// lives, which the global itself ensures for an object Lua owns. Nothing checks the type,
		// so T must match what the script stored.
		lua_getglobal(L, p_name);
		T *object = static_cast<T *>(tolua_tousertype(L, -1, nullptr));
		lua_pop(L, 1);
		return object;
	}
	// Cells and an item placed by the script on `m`, and its name.
	void fill_map() {
		String error;
		// Needs make_map first. One Cell value serves both floors: set_cell stores a copy, so
		// changing c.floor_theme for floor 1 leaves floor 0 with first + 2. The item goes to floor
		// 1, column 2, row 3, and its points come from the pack's own record, 20 for item 1. The
		// error text is caught so that a failing chunk shows its Lua message.
		ASSERT_EQ(run("local c = Corvelle.Cell()\n"
					  "c.floor_theme = first + 2\n"
					  "c.floor_flags = 5\n"
					  "c.floor_orientation = 3\n"
					  "m:get_floor(0):set_cell(1, 2, c)\n"
					  "c.floor_theme = first\n"
					  "m:get_floor(1):set_cell(0, 0, c)\n"
					  "scene = persist:load('packs/test/items/1', Corvelle.MapItemScene())\n"
					  "local it = Corvelle.Item()\n"
					  "it.node = scene\n"
					  "it.content_pack = pack\n"
					  "it.points = pack:get('items/1/points'):get_int()\n"
					  "it.orientation = 1\n"
					  "m:add_item(1, 2, 3, it)\n"
					  "m:set('name', Variant('Level one'))\n",
					0, &error),
				OK)
				<< utf8_of(error);
	}
};

TEST_F(GameScriptTest, TheModuleHasItsConstants) {
	const std::pair<const char *, double> constants[] = {
		{ "Corvelle.CELL_RIGHT", 0 },
		{ "Corvelle.CELL_BOTTOM", 5 },
		{ "Corvelle.CELL_ORIENTATION_MAX", 6 },
		{ "Corvelle.TYPE_BOX", 0 },
		{ "Corvelle.TYPE_FLOOR_NONE", 3 },
		{ "Corvelle.FLOOR_TYPE_MAX", 4 },
		{ "Corvelle.MapData.FLOOR_LOD_DIVISOR", 16 },
		{ "Corvelle.Map.DEFAULT_FLOORS", 100 },
		{ "Corvelle.Map.BUNDLE_SIZE", 8 },
		{ "Corvelle.Cell.FLOOR_EMPTY", 65535 },
		{ "Corvelle.Floor.DEFAULT_ROWS", 100 },
		{ "Corvelle.MapServer.COLUMN_DOWNLOADS", 4 },
		{ "Corvelle.MapServer.STATUS_ERROR", 3 },
		{ "Corvelle.MapServer.REQUEST_DOWNLOAD_MAP", 3 },
		{ "Corvelle.MapServer.PLAYLIST_STARRED", 3 },
	};
	for (const auto &c : constants) {
		SCOPED_TRACE(c.first);
		// Both sides go through eval, so the number is formatted by Lua each time: 65535 is
		// compared as the text Lua gives for it, not as a C++ double.
		EXPECT_EQ(eval(c.first), eval(std::to_string(int(c.second))));
	}
}

TEST_F(GameScriptTest, ClassesCrossUnderTheirEngineNames) {
	// The cases run in order and share globals: the floor f and its row are used again after the
	// loop, and the m of the item table case serves the render blocks case, whose own setup is
	// empty.
	expect_cases({
			{ "a map", "t = tolua.type(Corvelle.Map:new(2, 2, 1, 4, 4))", "t", "Corvelle::Map" },
			{ "a floor's row", "f = Corvelle.Floor:new(4, 4) row = f:get_row(0)", "tolua.type(row)", "Corvelle::Row" },
			{ "a nested record", "b = Corvelle.Map.BundleBlock()", "tolua.type(b)", "Corvelle::Map::BundleBlock" },
			{ "the item table", "m = Corvelle.Map(2, 2, 1, 4, 4)", "tolua.type(m:get_item_map())",
					"const std::map<Corvelle::ItemMapPosition,Corvelle::Item>" },
			{ "the render blocks", "", "tolua.type(m:get_bundles())", "DVector<Corvelle::Map::BundleBlock>" },
	});
	// Each type name of the module exists, also in its const form.
	for (const char *name : { "DVector<Corvelle::Cell>", "DVector<Corvelle::ContentPack>", "DVector<Corvelle::Map::BundleBlock>",
				 "DVector<Corvelle::Map::CPIndex>", "DVector<Corvelle::Map::FloorIndex>", "DVector<Corvelle::Map::ItemIndex>",
				 "std::map<Corvelle::ItemMapPosition,Corvelle::Item>", "WeakRef<Corvelle::Map>", "MapCollision" }) {
		for (const std::string &form : { std::string(name), "const " + std::string(name) }) {
			SCOPED_TRACE(form);
			// An unregistered name pushes nil, which fails the check without raising. One value is
			// pushed either way, so the pop below always matches.
			luaL_getmetatable(L, form.c_str());
			EXPECT_TRUE(lua_istable(L, -1));
			lua_pop(L, 1);
		}
	}
	// The row passes where its base is expected.
	lua_getglobal(L, "row");
	tolua_Error err;
	// The row's own type name differs from the one asked for, so this passes only if the binding
	// recorded DVector<Corvelle::Cell> as a base of Corvelle::Row.
	EXPECT_TRUE(tolua_isusertype(L, lua_gettop(L), "DVector<Corvelle::Cell>", 0, &err));
	lua_pop(L, 1);
	// The floor was made with new, so the script has to delete it; this waits until the row taken
	// from it is no longer needed.
	ASSERT_EQ(run("f:delete()"), OK);
}

TEST_F(GameScriptTest, MapDataCollectsThePacksFloorModels) {
	make_map();
	// Later cases build on earlier ones. The pack fills slots 0 to 2, so the script's own model
	// lands in slot 3. clear empties the floor models but keeps the pack registered, hence "0 1"
	// at the end.
	expect_cases({
			{ "the script's is the singleton", "", "rawequal(Corvelle.MapData:get_singleton(), data)", "true" },
			{ "one pack", "", "data:get_content_pack_count()", "1" },
			{ "its three floor models", "", "data:get_floor_count()", "3" },
			{ "the pack is the loaded one", "", "rawequal(data:get_content_pack(0), pack)", "true" },
			{ "a model of the pack", "", "data:get_floor_index(0, 2)", "2" },
			{ "its record", "model = data:get_floor(first + 1)", "model.floor_index .. ' ' .. model.floor_type .. ' ' .. model.lod_texture_index",
					"1 0 1" },
			{ "a model of the script's", "t = Corvelle.FloorThemeModel() t.floor_type = Corvelle.TYPE_FLOOR t.color = Color(1, 0, 0, 1) slot = data:add_floor(t)",
					"slot .. ' ' .. data:get_floor(slot).floor_type .. ' ' .. data:get_floor(slot).color.r", "3 2 1" },
			// A record looked up is the script's copy: writing it changes
			// neither the slot nor the record every empty slot answers with.
			{ "a copy", "d = data:get_floor(999) d.floor_type = 2 s = data:get_floor(first) s.floor_index = 7",
					"data:get_floor(998).floor_type .. ' ' .. data:get_floor(first).floor_index .. ' ' .. tolua.type(s)",
					"0 0 Corvelle::FloorThemeModel" },
			{ "cleared", "data:clear()", "data:get_floor_count() .. ' ' .. data:get_content_pack_count()", "0 1" },
	});
	// Outside the slots in use: the shared default record, reported.
	ReportRecorder recorder;
	// The recorder is made only now, so the lookups of slots 999 and 998 above are not in its
	// count; this single lookup accounts for the one report.
	EXPECT_EQ(eval("data:get_floor(100).floor_index"), "0");
	EXPECT_EQ(recorder.count(), 1u);
}

TEST_F(GameScriptTest, ScriptsBuildAndFillAMap) {
	make_map();
	fill_map();
	// Cells are 2 wide and floors 2 high, so floor 1, column 2, row 3 is placed at x = 2 * 2 + 1 =
	// 5, y = 1 * 2 = 2 and z = 3 * 2 + 1 = 7. A node's position reads x as column, y as floor and
	// z as row, so the same cell shows as "2 1 3". The zeros passed to find_item_type are only
	// starting values for the three results it returns. Removal comes last because the earlier
	// cases need the item.
	expect_cases({
			{ "its size", "", "m:get_floor_count() .. ' ' .. m:get_column_count() .. ' ' .. m:get_row_count()", "2 4 4" },
			{ "a cell set", "cell = m:get_floor(0):get_cell(1, 2)", "cell.floor_theme - first .. ' ' .. cell.floor_flags .. ' ' .. cell.floor_orientation",
					"2 5 3" },
			{ "a cell left empty", "", "m:get_floor(0):get_cell(0, 0):is_empty()", "true" },
			{ "the row keeps the cell", "", "m:get_floor(1):get_row(0):find(0)", "0" },
			{ "the item", "it = m:get_item(1, 2, 3)", "it.points .. ' ' .. it.orientation", "20 1" },
			{ "its node is the scene", "", "rawequal(it.node, scene)", "true" },
			{ "which knows its map", "", "rawequal(scene:get_map(), m)", "true" },
			{ "and its cell", "p = scene:get_position()", "p.x .. ' ' .. p.y .. ' ' .. p.z", "2 1 3" },
			{ "and hangs under the item parent", "", "rawequal(scene:get_parent(), items)", "true" },
			{ "the points are counted", "", "m:edit_get_total_used_points()", "20" },
			{ "nothing elsewhere", "", "m:has_item(0, 2, 3)", "false" },
			{ "found by the node", "f, c, r = m:find_item_type(scene:get_ID(), 0, 0, 0)", "f .. c .. r", "123" },
			{ "placed at the cell", "o = m:get_position_for_item(1, 2, 3, 0):get_translation()", "o.x .. ' ' .. o.y .. ' ' .. o.z",
					"5 2 7" },
			{ "removed", "m:remove_item(1, 2, 3)", "tostring(m:has_item(1, 2, 3)) .. ' ' .. m:edit_get_total_used_points()", "false 0" },
	});
}

TEST_F(GameScriptTest, TheMapsOtherCallsReachTheEngine) {
	make_map();
	fill_map();
	// The skybox case needs a running loop with a scene tree, since set_skybox hangs the node
	// under that tree's root.
	ASSERT_EQ(run("loop = SceneMainLoop:new() root = SceneNode() loop:set_scene_tree(root)"), OK);
	// The key packs one byte each, floor lowest: 3 * 65536 + 2 * 256 + 1 unpacks to floor 1,
	// column 2, row 3. After the resize to 20 columns, column 9 falls in block 9 / 8 = 1, as
	// blocks are 8 cells wide. The order matters: clear and set_map_size destroy what the cases
	// before them read.
	expect_cases({
			{ "a position's key", "f, c, r = Corvelle.Map:get_location(3 * 65536 + 2 * 256 + 1, 0, 0, 0)", "f .. c .. r", "123" },
			{ "the measures", "", "m:get_floor_height() .. ' ' .. m:get_cell_size()", "2 2" },
			{ "the id", "m:set_id(42)", "m:get_id()", "42" },
			{ "no gameplay script", "", "m:get_game_iapi()", "nil" },
			{ "the skybox hangs under the scene", "sky = SceneNode() m:set_skybox(sky)",
					"tostring(rawequal(m:get_skybox(), sky)) .. ' ' .. tostring(rawequal(sky:get_parent(), root))", "true true" },
			{ "the item parent", "", "rawequal(m:get_item_parent(), items)", "true" },
			{ "the item's turn", "", "scene:get_orientation()", "1" },
			{ "its look", "scene:set_nodes_state(false) scene:set_nodes_state(true, Renderer:get_singleton():create_material())"
					" scene:set_teleport_mode(true)", "rawequal(scene:get_map(), m)", "true" },
			{ "moved by hand", "scene:set_position(0, 1, 2, 3)", "scene:get_position().z .. ' ' .. scene:get_orientation()", "2 3" },
			{ "blocks built", "m:generate_bundles()", "tolua.type(m:get_bundles())", "DVector<Corvelle::Map::BundleBlock>" },
			{ "cleared", "m:clear()",
					"tostring(m:has_item(1, 2, 3)) .. ' ' .. tostring(m:get_floor(0):is_empty()) .. ' ' .. items:get_child_count()",
					"false true 0" },
			{ "resized", "m:set_map_size(3, 20, 6)", "m:get_floor_count() .. ' ' .. m:get_column_count() .. ' ' .. m:get_row_count()", "3 20 6" },
			{ "the block of a cell", "", "m:get_bundle_idx(0, 0, 9)", "1" },
	});
}

TEST_F(GameScriptTest, AMapSavedByAScriptLoadsWhole) {
	make_map();
	fill_map();
	ASSERT_EQ(eval("m:serialize_to_file('res://level.map')"), "0");
	// The target starts as a single cell with an item parent of its own, so a size of "2 4 4" and
	// an item at 1, 2, 3 can only have come from the file.
	expect_cases({
			{ "loaded", "back = Corvelle.Map(2, 2, 1, 1, 1) back:set_item_parent(DummyNode()) err = back:load_from_file('res://level.map')",
					"err", "0" },
			{ "the size", "", "back:get_floor_count() .. ' ' .. back:get_column_count() .. ' ' .. back:get_row_count()", "2 4 4" },
			{ "the name", "", "back:get('name'):get_string()", "Level one" },
			{ "the cells", "c = back:get_floor(0):get_cell(1, 2)", "c.floor_theme - first .. ' ' .. c.floor_flags", "2 5" },
			{ "the item", "it = back:get_item(1, 2, 3)", "it.points .. ' ' .. it.orientation .. ' ' .. tolua.type(it.node)",
					"20 1 Corvelle::MapItemScene" },
	});
	// A file that is not there: the open error, as a number.
	ReportRecorder recorder;
	EXPECT_EQ(eval("back:load_from_file('res://none.map')"), std::to_string(ERR_FILE_CANT_OPEN));
	// A load that fails at opening leaves the map as the earlier load made it, so the name is
	// still there.
	EXPECT_EQ(eval("back:get('name'):get_string()"), "Level one");
}

TEST_F(GameScriptTest, TheRenderNodeShowsTheScriptsMap) {
	make_map();
	// The extent follows from the map: 4 columns of 2, 2 floors of 2 and 4 rows of 2 give 8 x 4 x
	// 8.
	expect_cases({
			{ "made", "r = Corvelle.MapRender(m, data)", "rawequal(r:get_map(), m)", "true" },
			{ "its extent", "v = r:get_static_volume()", "v.size.x .. ' ' .. v.size.y .. ' ' .. v.size.z", "8 4 8" },
			{ "a node", "root = DummyNode() root:add_child(r)", "rawequal(r:get_parent(), root)", "true" },
			{ "a forced camera and back", "r:debug_set_force_camera(CameraNode()) r:debug_set_force_camera(nil)", "tolua.type(r)",
					"Corvelle::MapRender" },
	});
	// Its spatial object came from the renderer's indexer.
	EXPECT_NE(std::find(renderer->calls.begin(), renderer->calls.end(), "get_spatial_indexer()"), renderer->calls.end());
}

TEST_F(GameScriptTest, TheEditorStateIsWhatTheScriptSet) {
	make_map();
	// The grid material is kept in a global so that its identity can be compared later, and nil is
	// passed on purpose as the second floor material to show that it is accepted. The edit data is
	// fetched after all the setters have run.
	ASSERT_EQ(run("grid = Renderer:get_singleton():create_material()\n"
				  "m:set_edit_mode(true)\n"
				  "m:edit_set_active_level(1)\n"
				  "m:edit_set_floors_visible(2, 3)\n"
				  "m:edit_set_current_cell(1, 2, 3, 2, 1)\n"
				  "m:edit_set_selection(1, 0, 1, 2, 3)\n"
				  "m:edit_set_grid_color(Color(1, 0, 0, 1))\n"
				  "m:edit_set_grid_material(grid)\n"
				  "m:edit_set_floor_materials(Renderer:get_singleton():create_material(), nil)\n"
				  "m:edit_set_grid_visible(false)\n"
				  "e = m:get_edit_data()\n"),
			OK);
	// Numbers are joined without separators: "123 21" is floor 1, column 2, row 3 with a cursor 2
	// wide and 1 high, and "10123" is floor 1, start column 0, start row 1, end column 2, end row
	// 3.
	expect_cases({
			{ "mode", "", "tostring(m:is_edit_mode()) .. ' ' .. tostring(e.edit_mode)", "true true" },
			{ "levels", "", "e.active_level .. ' ' .. e.floors_below_count .. ' ' .. e.floors_above_count", "1 2 3" },
			{ "cursor", "", "e.current_floor .. e.current_col .. e.current_row .. ' ' .. e.cursor_width .. e.cursor_height", "123 21" },
			{ "selection", "", "e.selection_floor .. e.selection_start_col .. e.selection_start_row .. e.selection_end_col .. e.selection_end_row",
					"10123" },
			{ "colour", "", "e.grid_color.r .. ' ' .. e.grid_color.g", "1 0" },
			{ "materials", "", "tostring(rawequal(e.grid_material, grid)) .. ' ' .. tolua.type(e.material_floor_below) .. ' ' .. tostring(e.material_floor_above)",
					"true Material nil" },
			{ "grid hidden", "", "tostring(e.grid_visible) .. ' ' .. tostring(m:edit_is_grid_visible())", "false false" },
	});
}

// A Lua class on the map hears every property the map is given, also those
// a map file hands it, and passes them on to the map's own; its name is the
// engine's answer from then on.
TEST_F(GameScriptTest, ALuaMapHearsWhatItsFileSetsAndKeepsIt) {
	make_map();
	fill_map();
	// The file is written by the plain map m, so whatever the Lua map holds later has reached it
	// through its own load.
	ASSERT_EQ(eval("m:serialize_to_file('res://level.map')"), "0");
	// Level.set hides the engine's set, so it must pass each value on through Map__set. Without
	// that call the paths would still be heard, but the map would keep none of the values handed
	// to it.
	ASSERT_EQ(run("class('Level', Corvelle.Lua__Map)\n"
				  "heard = {}\n"
				  "function Level:set(path, value)\n"
				  "	table.insert(heard, path)\n"
				  "	self:Map__set(path, value)\n"
				  "end\n"
				  "function Level:get_name() return 'level ' .. self:Map__get_name() end\n"
				  "level = Level:new(2, 2, 1, 1, 1)\n"
				  "holder = DummyNode()\n"
				  "level:set_item_parent(holder)\n"
				  "err = level:load_from_file('res://level.map')\n"),
			OK);
	expect_cases({
			{ "loaded", "", "err", "0" },
			{ "first the size", "", "heard[1]", "size" },
			{ "the name among them", "found = false for _, p in ipairs(heard) do found = found or p == 'name' end", "found", "true" },
			{ "kept by the map", "", "level:get_floor_count() .. ' ' .. level:get_floor(0):get_cell(1, 2).floor_flags", "2 5" },
			{ "the item too", "", "level:get_item(1, 2, 3).points", "20" },
	});
	Corvelle::Map *level = global_object<Corvelle::Map>("level");
	ASSERT_NE(level, nullptr);
	// The call from C++ lands in the Lua override, which puts "level " before the engine's own
	// answer, "Map". The "name" property read below is a separate value and still holds what the
	// file set.
	EXPECT_EQ(utf8_of(level->get_name()), "level Map");
	EXPECT_EQ(utf8_of(level->get("name").get_string()), "Level one");
	// The map was made with new, so Lua's collector leaves it alone and the script has to free it.
	ASSERT_EQ(run("level:delete()"), OK);
}

// In a running scene the render node draws the script's cells when the
// current camera renders, and its collision body is in the loop's world
// exactly while the node is in the scene.
TEST_F(GameScriptTest, TheCurrentCameraDrawsTheScriptsCells) {
	make_map();
	ASSERT_EQ(run("loop = SceneMainLoop:new()\n"
				  "root = SceneNode()\n"
				  "loop:set_scene_tree(root)\n"
				  "cam = CameraNode() root:add_child(cam)\n"
				  "local at = Matrix4() at:set_translation(Vector3(1, 1, 10)) cam:set_local_matrix(at)\n"
				  "cam:set_as_current()\n"
				  "shown = Corvelle.MapRender(m, data) root:add_child(shown)\n"),
			OK);
	// Each call forgets the earlier record, draws one frame and counts the entries that begin with
	// "render_mesh(", which is 12 characters long.
	auto meshes_drawn = [this]() {
		renderer->calls.clear();
		SceneMainLoop::get_singleton()->draw();
		return std::count_if(renderer->calls.begin(), renderer->calls.end(), [](const std::string &c) { return c.compare(0, 12, "render_mesh(") == 0; });
	};
	// With an empty map nothing is drawn, so the single mesh counted later must be the cell's.
	EXPECT_EQ(meshes_drawn(), 0);
	// The model and the cell are added after the render node has joined the scene, so the next
	// draw also shows that a node already in place picks up changes to its map.
	ASSERT_EQ(run("local t = Corvelle.FloorThemeModel() t.model = Renderer:get_singleton():create_mesh()\n"
				  "local c = Corvelle.Cell() c.floor_theme = data:add_floor(t)\n"
				  "m:get_floor(0):set_cell(0, 0, c)\n"),
			OK);
	EXPECT_EQ(meshes_drawn(), 1);

	// The global shown keeps the node reachable after remove_child, so this pointer can still be
	// used to see that the collision body has left the world.
	Corvelle::MapRender *shown = global_object<Corvelle::MapRender>("shown");
	ASSERT_NE(shown, nullptr);
	EXPECT_EQ(shown->get_collision()->get_world(), SceneMainLoop::get_singleton()->get_physics());
	ASSERT_EQ(run("root:remove_child(shown)"), OK);
	EXPECT_EQ(shown->get_collision()->get_world(), nullptr);
}

// A Lua render node gives its own extent to the engine; the node's own is
// still there through the base call.
TEST_F(GameScriptTest, ALuaRenderNodeGivesItsOwnExtent) {
	make_map();
	// The override doubles the size the base call gives: 8 x 4 x 8 becomes 16 x 8 x 16 for the
	// engine, while the base call itself still answers 8.
	ASSERT_EQ(run("class('Shown', Corvelle.Lua__MapRender)\n"
				  "function Shown:get_static_volume()\n"
				  "	local v = self:MapRender__get_static_volume()\n"
				  "	return Rect3(v.pos, v.size * 2)\n"
				  "end\n"
				  "shown = Shown:new(m, data)\n"
				  "holder = DummyNode() holder:add_child(shown)\n"),
			OK);
	Corvelle::MapRender *shown = global_object<Corvelle::MapRender>("shown");
	ASSERT_NE(shown, nullptr);
	EXPECT_EQ(shown->get_static_volume().size, Vector3(16, 8, 16));
	EXPECT_EQ(eval("shown:MapRender__get_static_volume().size.x"), "8");
	EXPECT_TRUE(utf8_of(shown->get_map()->get_type()) == "Corvelle::Map");
}

TEST_F(GameScriptTest, BadCallsRaiseAndChangeNothing) {
	make_map();
	fill_map();
	ASSERT_EQ(run("c = Corvelle.Cell() it = Corvelle.Item()"), OK);
	// Argument numbers count the object before the colon, so the 5 in m:add_item(0, 0, 0, 5) is
	// argument 5. In a constructor call the class takes place 1, so 'port' is argument 3. A nil
	// self gets past the type check and is caught by a message of its own, and a field assignment
	// has no number at all.
	const std::pair<const char *, const char *> cases[] = {
		{ "m:add_item(0, 0, 0, 5)", "error in function 'add_item'.\n     argument #5 is 'number'; 'const Corvelle::Item' expected.\n" },
		{ "m:get_floor('top')", "error in function 'get_floor'.\n     argument #2 is 'string'; 'number' expected.\n" },
		{ "m:set_id(1, 2)", "error in function 'set_id'.\n     argument #3 is 'number'; '[no object]' expected.\n" },
		{ "Corvelle.Map.get_id(nil)", "invalid 'self' in function 'get_id'" },
		{ "Corvelle.Map.get_item_map(nil)", "invalid 'self' in function 'get_item_map'" },
		{ "m:get_item_map(1)", "error in function 'get_item_map'.\n     argument #2 is 'number'; '[no object]' expected.\n" },
		{ "Corvelle.Map.get_item_map(c)", "error in function 'get_item_map'.\n     argument #1 is 'Corvelle::Cell'; 'const Corvelle::Map' expected.\n" },
		{ "Corvelle.Floor(4, 4):set_cell(0, 0, it)", "error in function 'set_cell'.\n     argument #4 is 'Corvelle::Item'; 'const Corvelle::Cell' expected.\n" },
		{ "Corvelle.MapRender(data, data)", "error in function 'new'.\n     argument #2 is 'Corvelle::MapData'; 'IRef<IObj>' expected.\n" },
		{ "c.floor_theme = 'x'", "invalid type in variable assignment.\n     value is 'string'; 'number' expected.\n" },
		{ "it.node = 5", "invalid type in variable assignment.\n     value is 'number'; 'IRef<IObj>' expected.\n" },
		{ "Corvelle.MapServer('h', 'port', 'u', 'p')", "error in function 'new'.\n     argument #3 is 'string'; 'number' expected.\n" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.first);
		EXPECT_EQ(raised(c.first), c.second);
	}
	// An id of -1 is what a map has before anyone sets one, so the refused set_id(1, 2) did not
	// store its first argument. The item and the cell are those of fill_map.
	EXPECT_EQ(eval("m:get_id() .. ' ' .. m:get_item(1, 2, 3).points .. ' ' .. m:get_floor(0):get_cell(1, 2).floor_flags"), "-1 20 5");

	// The engine's own refusals are reports, the map as it was.
	ReportRecorder recorder;
	// The map has floors 0 and 1 and columns 0 to 3, so floor 2 and column 9 both lie just outside
	// or beyond its range. Each gives one report instead of a Lua error, which makes the count of
	// 2.
	EXPECT_EQ(eval("m:get_floor(2)"), "nil");
	ASSERT_EQ(run("m:get_floor(0):set_cell(9, 0, c)"), OK);
	EXPECT_EQ(recorder.count(), 2u);
	EXPECT_EQ(eval("m:get_floor(0):get_row(0):find(9)"), "-1");
}

// The map-service client with the local cache in "res://local", and a
// stand-in map service on 127.0.0.1 (every wait bounded).
class MapServerScriptTest : public GameScriptTest {
protected:
	enum {
		// Each round sleeps for at least 1 ms, so a request that never settles costs some five
		// seconds or more and then ends the wait.
		POLL_LIMIT = 5000, // polls of 1 ms at most
	};

	FakeMapService service;
	Resolver *resolver = nullptr;
	GlobalVars *vars = nullptr;

	void SetUp() override {
		GameScriptTest::SetUp();
		// The drivers are installed through static hooks that outlast a test, which is why
		// TearDown sets them back to null.
		TcpClientPosix::register_driver();
		DirAccessPosix::register_driver();
		TCP_Client::block_timeout_msec = FakeMapService::WAIT_MSEC;
		resolver = pool_new(Resolver);
		vars = pool_new(GlobalVars);
		vars->set("http_base_path", "/svc");
		vars->set("path/resources", String::from_utf8(res.get_path().c_str()));
		std::filesystem::create_directory(res / "local");
		ASSERT_NE(service.get_port(), 0);
		// The port is known only once the service runs, so scripts get it as a global and not as a
		// fixed number.
		lua_pushnumber(L, service.get_port());
		lua_setglobal(L, "port");
	}
	void TearDown() override {
		// Clients held by the script go first, while the service, the settings and the resolver
		// still exist. The base TearDown closes the script again, which then finds nothing to do.
		close_script();
		service.stop();
		pool_delete(vars);
		pool_delete(resolver);
		TCP_Client::create_func = nullptr;
		TCP_Client::block_timeout_msec = TCP_Client::BLOCK_TIMEOUT_MSEC_DEFAULT;
		DirAccess::create_func = nullptr;
		GameScriptTest::TearDown();
	}

	// Polls the script's client p_client until its request is no longer in
	// progress, or a poll answers ERR_UNAUTHORIZED (bounded); its status.
	// The last poll's answer is the global `last_poll`.
	std::string poll_settled(const std::string &p_client = "s") {
		// Status "1" means in progress. If the limit runs out the caller gets "1" back, so a test
		// that expects "2" fails on the comparison.
		for (int i = 0; i < POLL_LIMIT && eval(p_client + ":get_status()") == "1"; i++) {
			EXPECT_EQ(run("last_poll = " + p_client + ":poll()"), OK);
			// A refused login leaves the status at "1", so without this break the loop would go on
			// polling until the limit.
			if (eval("last_poll") == std::to_string(ERR_UNAUTHORIZED))
				break;
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		}
		return eval(p_client + ":get_status()");
	}
};

TEST_F(MapServerScriptTest, AClientWithoutARequestAnswersFromItsCacheAlone) {
	ASSERT_EQ(run("s = Corvelle.MapServer:new('127.0.0.1', 8080, 'u', 'p')"), OK);
	// No request is made, so port 8080 need not be listening. The listing comes back as Lua
	// source, and an empty cache gives a chunk that returns an empty table.
	expect_cases({
			{ "the four defaults", "listing = s:get_local_listing()", "listing", "return {\n}" },
			{ "nothing asked", "", "s:get_status() .. ' ' .. s:get_request_size() .. ' ' .. s:get_progress()", "0 -1 0" },
			{ "no reply", "", "'[' .. s:get_request_response() .. '] ' .. s:get_request_response_vector():size()", "[] 0" },
			{ "no screenshot", "", "s:get_local_screenshot(5):get_width()", "0" },
	});
	ReportRecorder recorder;
	EXPECT_EQ(eval("s:store_local_map_response(Table_String_Variant_())"), std::to_string(FAILED));
	EXPECT_EQ(eval("s:load_local_map(5, Corvelle.Map(2, 2, 1, 1, 1))"), std::to_string(ERR_FILE_CANT_OPEN));
	// The two failing calls make three reports between them; the cases above ran before the
	// recorder existed and are not counted.
	EXPECT_EQ(recorder.count(), 3u) << testing::PrintToString(recorder.messages());
	ASSERT_EQ(run("s:delete()"), OK);
}

TEST_F(MapServerScriptTest, ScriptsKeepMapsInTheLocalCache) {
	make_map();
	fill_map();
	// The name contains ]], which would end a Lua long string. The listing is Lua source that the
	// test runs through loadstring, so the name comes back whole only if the writer quotes it
	// properly. The id is set both on the map and in the table, and it is the key load_local_map
	// uses later.
	ASSERT_EQ(run("s = Corvelle.MapServer('127.0.0.1', port, 'user', 'pass')\n"
				  "m:set_id(7)\n"
				  "t = Table_String_Variant_()\n"
				  "t:set('id', Variant(7))\n"
				  "t:set('name', Variant('Cached ]] one'))\n"
				  "t:set('map', Variant(m))\n"),
			OK);
	ASSERT_EQ(eval("s:store_local_map(t)"), "0");
	expect_cases({
			{ "listed", "listing = loadstring(s:get_local_listing(0, 10, 'x', true))()", "#listing .. ' ' .. listing[1].id", "1 7" },
			{ "its name whole", "", "listing[1].name", "Cached ]] one" },
			{ "loaded", "back = Corvelle.Map(2, 2, 1, 1, 1) back:set_item_parent(DummyNode()) err = s:load_local_map(7, back)", "err",
					"0" },
			{ "the map", "", "back:get_floor_count() .. ' ' .. back:get_floor(0):get_cell(1, 2).floor_flags .. ' ' .. back:get_item(1, 2, 3).points",
					"2 5 20" },
	});
}

TEST_F(MapServerScriptTest, ScriptsUploadAndFetchMaps) {
	make_map();
	fill_map();
	ASSERT_EQ(run("s = Corvelle.MapServer('127.0.0.1', port, 'user', 'pass')\n"
				  "extra = Table_String_Variant_() extra:set('name', Variant('Up'))\n"),
			OK);
	// A result of "0" only says that the request was started; the transfer itself happens in the
	// polls, and "2" is the status once it has succeeded.
	ASSERT_EQ(eval("s:request_upload_map(extra, m)"), "0");
	ASSERT_EQ(poll_settled(), "2");
	EXPECT_EQ(eval("s:get_last_upload_id()"), "123");
	ServiceRequest upload = service.get_request(0);
	// A fatal check, because the next line reads through the pointer.
	ASSERT_NE(upload.part("name"), nullptr);
	EXPECT_EQ(upload.part("name")->body, "Up");

	// 123 is the id the service gave the upload, so the map read back below, with floor flags of 5
	// at cell 1, 2, is the one sent above.
	ASSERT_EQ(eval("s:request_map(123)"), "0");
	ASSERT_EQ(poll_settled(), "2");
	expect_cases({
			{ "all of it", "", "s:get_progress() .. ' ' .. tostring(s:get_request_size() > 0)", "1 true" },
			{ "read into a map", "back = Corvelle.Map(2, 2, 1, 1, 1) back:set_item_parent(DummyNode()) err = s:load_map_response(back)",
					"err .. ' ' .. back:get_floor(0):get_cell(1, 2).floor_flags", "0 5" },
			{ "a page of the service", "s:request_get('/news.txt')", "s:get_status()", "1" },
	});
	service.set_resource("/news.txt", "hello");
}

// The password goes to the service as the client's authorization only: a
// refused or failed request reports and prints nothing that carries it.
TEST_F(MapServerScriptTest, APasswordIsNeverShownWhenRequestsFail) {
	service.set_fault(FakeMapService::FAULT_UNAUTHORIZED);
	ReportRecorder recorder;
	// Standard output is captured across both failures and the user creation, since a leak could
	// be printed as well as reported.
	testing::internal::CaptureStdout();
	ASSERT_EQ(run("s = Corvelle.MapServer('127.0.0.1', port, 'user', 'Opal-7-secret')\n"
				  "first = s:request_listing(Corvelle.MapServer.PLAYLIST_STARRED, Corvelle.MapServer.COLUMN_NAME, 0, '', false, 10, 0)\n"),
			OK);
	std::string status = poll_settled();
	// Read at once: the later poll_settled for the other client overwrites the last_poll global.
	std::string unauthorized = eval("last_poll");
	service.set_fault(FakeMapService::FAULT_NONE);
	// This client uses port 1, where no service is expected to listen, so its request ends in
	// status 3, STATUS_ERROR, and not in a refused login.
	ASSERT_EQ(run("closed = Corvelle.MapServer('127.0.0.1', 1, 'user', 'Opal-7-secret')\n"
				  "sent = closed:request_map(3)\n"),
			OK);
	std::string refused = poll_settled("closed");
	ASSERT_EQ(run("created = closed:create_user('user', 'Opal-7-secret', 'u@example.org', 1)"), OK);
	// Ends the capture before the checks, so that their own failure messages reach the console.
	std::string output = testing::internal::GetCapturedStdout();
	EXPECT_EQ(eval("first"), "0");
	EXPECT_EQ(status, "1");
	EXPECT_EQ(unauthorized, std::to_string(ERR_UNAUTHORIZED));
	EXPECT_EQ(refused, "3");
	// The brackets make an empty answer visible: a failed creation gives "[]".
	EXPECT_EQ(eval("'[' .. created .. ']'"), "[]");
	EXPECT_EQ(output.find("Opal-7-secret"), std::string::npos) << output;
	for (const std::string &message : recorder.messages())
		EXPECT_EQ(message.find("Opal-7-secret"), std::string::npos) << message;
	ASSERT_TRUE(service.wait_for_requests(1));
	// Shows that the credentials really went out. Without this, a client that never sent them
	// would pass the checks above as well.
	EXPECT_NE(service.get_request(0).header("Authorization"), "");
}

} // namespace
