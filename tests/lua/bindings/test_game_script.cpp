#include <gtest/gtest.h>

#include <algorithm>

#include "fileio/iapi_db_sql.h"
#include "fileio/sql_client_sqlite.h"
#include "game/map.h"
#include "game/map_data.h"
#include "scene/main/scene_main_loop.h"
#include "tests/game/support/content_pack.h"
#include "tests/lua/bindings/bootstrap_test_support.h"
#include "tests/render/support/indexing_renderer.h"
#include "tests/support/report_recorder.h"
#include "types/iapi/iapi_persist.h"

#include <tolua++.h>

// The game module (Corvelle) from scripts: floor models and content packs,
// maps built, filled, saved and loaded, and the map's render node, over a
// renderer with a real spatial indexer and a throwaway SQLite object
// database that holds the test content pack (its floor scenes and item
// scenes), as a game's database holds its packs.

namespace {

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
		ASSERT_EQ(db->create_schema(IAPI_DB_SQL::SCHEMA_SQLITE), OK);
		persist->set_db(db);
		ASSERT_TRUE(store_test_pack(persist, db, "packs/test", 3, 2));
	}
	void TearDown() override {
		// What the script holds goes first: maps, nodes and packs point at
		// the renderer's indexer and the database.
		if (SceneMainLoop::get_singleton())
			pool_delete(SceneMainLoop::get_singleton());
		if (L)
			lua_close(L);
		L = nullptr;
		if (Corvelle::MapData::get_singleton())
			ADD_FAILURE() << "the script left a MapData behind";
		delete renderer;
		if (persist)
			persist->set_db(nullptr);
		delete db;
		delete client;
		SceneLoopTest::TearDown();
	}

	// The script's MapData (Lua's), the test pack's floor models in it,
	// and `m`, a map of 2 floors of 4 x 4 cells whose items hang under
	// `items`.
	void make_map() {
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
	// Cells and an item placed by the script on `m`, and its name.
	void fill_map() {
		String error;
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
		EXPECT_EQ(eval(c.first), eval(std::to_string(int(c.second))));
	}
}

TEST_F(GameScriptTest, ClassesCrossUnderTheirEngineNames) {
	expect_cases({
			{ "a map", "m = Corvelle.Map:new(2, 2, 1, 4, 4) t = tolua.type(m) m:delete()", "t", "Corvelle::Map" },
			{ "a floor's row", "f = Corvelle.Floor:new(4, 4) row = f:get_row(0)", "tolua.type(row)", "Corvelle::Row" },
			{ "a nested record", "b = Corvelle.Map.BundleBlock()", "tolua.type(b)", "Corvelle::Map::BundleBlock" },
	});
	// The row passes where its base is expected.
	lua_getglobal(L, "row");
	tolua_Error err;
	EXPECT_TRUE(tolua_isusertype(L, lua_gettop(L), "DVector<Corvelle::Cell>", 0, &err));
	lua_pop(L, 1);
	ASSERT_EQ(run("f:delete()"), OK);
}

TEST_F(GameScriptTest, MapDataCollectsThePacksFloorModels) {
	make_map();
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
			{ "cleared", "data:clear()", "data:get_floor_count() .. ' ' .. data:get_content_pack_count()", "0 1" },
	});
	// Outside the slots in use: the shared default record, reported.
	ReportRecorder recorder;
	EXPECT_EQ(eval("data:get_floor(100).floor_index"), "0");
	EXPECT_EQ(recorder.count(), 1u);
}

TEST_F(GameScriptTest, ScriptsBuildAndFillAMap) {
	make_map();
	fill_map();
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

TEST_F(GameScriptTest, AMapSavedByAScriptLoadsWhole) {
	make_map();
	fill_map();
	ASSERT_EQ(eval("m:serialize_to_file('res://level.map')"), "0");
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
	EXPECT_EQ(eval("back:get('name'):get_string()"), "Level one");
}

TEST_F(GameScriptTest, TheRenderNodeShowsTheScriptsMap) {
	make_map();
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

} // namespace
