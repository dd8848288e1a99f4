// The map's property list and its file: the byte layout, the index tables,
// round trips through real files, content packs and the gameplay script,
// and what a map file from outside may and may not do.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <functional>
#include <stdexcept>

#include "drivers/posix/dir_access_posix.h"
#include "drivers/posix/file_access_posix.h"
#include "game/map.h"
#include "game/map_data.h"
#include "game/map_item_scene.h"
#include "tests/game/file_bytes.h"
#include "tests/game/map_file_test_support.h"
#include "tests/support/report_recorder.h"

using namespace Corvelle;
using Lines = std::vector<std::string>;

static const char *const NIL_SKIPPED = "Condition ' v.get_type() == Variant::NIL ' failed. Continuing..:";

// The map file of an empty map of 3 columns and 4 rows, without skybox.
static FileBytes empty_map_file(float p_columns = 3, float p_floors = 1, float p_rows = 4) {
	FileBytes file;
	file.text("Corvelle::Map").text("size").vector3_value(p_columns, p_floors, p_rows);
	file.text("name").string_value("").text("description").string_value("");
	file.text("song").string_value("").text("gameplay_script").string_value("");
	return file;
}

static Variant int_array(std::initializer_list<Uint32> p_values) {
	Variant value(Variant::INT_ARRAY, int(p_values.size()));
	int i = 0;
	for (Uint32 element : p_values)
		value.array_set_int(i++, int(element));
	return value;
}

static Variant string_array(std::initializer_list<const char *> p_values) {
	Variant value(Variant::STRING_ARRAY, int(p_values.size()));
	int i = 0;
	for (const char *element : p_values)
		value.array_set_string(i++, String::from_utf8(element));
	return value;
}

static Variant variant_array(std::initializer_list<Variant> p_values) {
	Variant value(Variant::VARIANT_ARRAY, int(p_values.size()));
	int i = 0;
	for (const Variant &element : p_values)
		value[i++] = element;
	return value;
}

// orientation | flags << 2 | floor_list index << 8 | column << 24
static Uint32 packed(int p_index, int p_col, int p_flags = 0, int p_orientation = 0) {
	return Uint32(p_orientation) | Uint32(p_flags) << 2 | Uint32(p_index) << 8 | Uint32(p_col) << 24;
}

// The cells of a row as "col:theme/flags/orientation".
static std::string row_text(const IRef<Map> &p_map, int p_floor, int p_row) {
	std::string text;
	Row *row = p_map->get_floor(p_floor)->get_row(p_row);
	for (int i = 0; i < row->size(); i++) {
		Cell cell = (*row)[i];
		text += (i ? " " : "") + std::to_string(cell.col) + ":" + std::to_string(cell.floor_theme) + "/" + std::to_string(cell.floor_flags) + "/" + std::to_string(cell.floor_orientation);
	}
	return text;
}

TEST_F(MapFileTest, AnEmptyMapIsWrittenByteForByte) {
	IRef<Map> map = new_map(1, 3, 4);
	ReportRecorder recorder;
	std::string bytes = save(map, "empty.map");
	EXPECT_EQ(bytes, empty_map_file().u32(0).bytes);
	// The five empty index lists and the missing skybox are nil, which the
	// file leaves out.
	EXPECT_EQ(recorder.messages(), Lines(6, NIL_SKIPPED));
}

TEST_F(MapFileTest, AMapWithOnlyASkyboxSavesItsStrings) {
	IRef<SceneNode> sky = make<SceneNode>("sky");
	ASSERT_EQ(persist->save("skies/blue", sky), OK);
	IRef<Map> map = new_map(1, 3, 4);
	map->set_skybox(sky);
	std::string type;
	EXPECT_EQ(pairs_in(save(map, "sky.map"), &type), (Lines{
															  "size=(3, 1, 4)",
															  "name=\"\"",
															  "description=\"\"",
															  "skybox=\"/skies/blue\"",
															  "song=\"\"",
															  "gameplay_script=\"\"",
													  }));
	EXPECT_EQ(type, "Corvelle::Map");

	// A skybox the database does not hold has no path to keep.
	map->set_skybox(make<SceneNode>("unstored"));
	EXPECT_EQ(map->get("skybox").get_type(), Variant::NIL);
}

// The index tables name each pack, floor model and item scene once, in the
// order the cells and items first meet them; cells and items point into
// them.
TEST_F(MapFileTest, TheIndexListsNameEachModelAndPackOnce) {
	ASSERT_TRUE(store_test_pack("packs/a", 3, 0));
	ASSERT_TRUE(store_test_pack("packs/b", 1, 2));
	give_items_scripts("packs/b", 2);
	registered_pack("packs/a"); // floor models 0, 1, 2
	registered_pack("packs/b"); // floor model 3
	IRef<Map> map = new_map(3, 8, 4);
	Floor *floor0 = map->get_floor(0);
	Cell cell = cell_of(2);
	floor0->set_cell(2, 1, &cell);
	cell = cell_of(0);
	floor0->set_cell(3, 1, &cell);
	Floor *floor2 = map->get_floor(2);
	cell = cell_of(2);
	floor2->set_cell(0, 0, &cell);
	cell = cell_of(3, 5, 3);
	floor2->set_cell(7, 3, &cell);
	place_item(map, "packs/b", 1, 0, 1, 0, 3); // key 256
	place_item(map, "packs/b", 0, 1, 0, 2); // key 131073

	ReportRecorder recorder;
	EXPECT_EQ(pairs_in(save(map, "indexed.map")), (Lines{
														  "size=(8, 3, 4)",
														  "cp_index=[\"/packs/b\", \"/packs/a\"]",
														  "floor_cp_index=[1, 1, 0]",
														  "floor_name_index=[\"/packs/a/floors/2\", \"/packs/a/floors/0\", \"/packs/b/floors/0\"]",
														  "item_cp_index=[0, 0]",
														  "item_name_index=[\"/packs/b/items/1\", \"/packs/b/items/0\"]",
														  "floor/0=[1, 2, 33554432, 50331904]",
														  // flags 5, orientation 3, index 2, column 7
														  "floor/2=[0, 1, 0, 3, 1, 117441047]",
														  "item/256=[0, 3]",
														  "item/256/properties=[\"label\", \"crate\", \"count\", 1]",
														  "item/131073=[1, 0]",
														  "item/131073/properties=[\"label\", \"crate\", \"count\", 1]",
														  "name=\"\"",
														  "description=\"\"",
														  "song=\"\"",
														  "gameplay_script=\"\"",
												  }));
	EXPECT_EQ(recorder.messages(), Lines{ NIL_SKIPPED }); // the skybox
}

TEST_F(MapFileTest, AMapComesBackWithTheSameListAndCells) {
	ASSERT_TRUE(store_test_pack("packs/test", 3, 2));
	give_items_scripts("packs/test", 2);
	registered_pack("packs/test");
	IRef<SceneNode> sky = make<SceneNode>("sky");
	ASSERT_EQ(persist->save("skies/blue", sky), OK);

	IRef<Map> map = new_map(2, 255, 128);
	// Every flag value with every orientation, at both ends of a row.
	for (int flags = 0; flags < 64; flags++) {
		for (int orientation = 0; orientation < 4; orientation++) {
			Cell cell = cell_of((flags + orientation) % 3, flags, orientation);
			Floor *floor = map->get_floor(orientation / 2);
			floor->set_cell(0, 2 * flags + orientation % 2, &cell);
			floor->set_cell(254, 2 * flags + orientation % 2, &cell);
		}
	}
	place_item(map, "packs/test", 0, 0, 5, 5, 1);
	place_item(map, "packs/test", 1, 1, 254, 127, 2);
	Item first = map->get_item(0, 5, 5);
	first.node->set("label", Variant("A"));
	first.node->set("count", Variant(5));
	map->set("name", Variant("Maze"));
	map->set("description", Variant("Two floors"));
	map->set("song", Variant("res://songs/maze.xm"));
	map->set_skybox(sky);
	map->set("gameplay_script", Variant("rules.lua"));
	map->set("laps", Variant(7));
	save(map, "round.map");

	IRef<Map> loaded = new_map(1, 1, 1);
	loaded->clear();
	testing::internal::CaptureStdout();
	ReportRecorder recorder;
	EXPECT_EQ(loaded->load_from_file(file_path("round.map")), OK);
	testing::internal::GetCapturedStdout();
	EXPECT_EQ(recorder.messages(), Lines{});

	Lines paths = paths_of(map);
	ASSERT_EQ(paths_of(loaded), paths);
	EXPECT_EQ(paths.back(), "laps");
	for (const std::string &path : paths)
		EXPECT_EQ(show(loaded->get(path.c_str())), show(map->get(path.c_str()))) << path;
	for (int f = 0; f < 2; f++) {
		for (int r = 0; r < 128; r++)
			EXPECT_EQ(row_text(loaded, f, r), row_text(map, f, r)) << f << "/" << r;
	}
	EXPECT_EQ(row_text(loaded, 1, 127), "0:0/63/3 254:0/63/3");
	Item item = loaded->get_item(0, 5, 5);
	ASSERT_FALSE(item.node.is_null());
	EXPECT_EQ(item.orientation, 1);
	EXPECT_EQ(item.points, 10);
	EXPECT_EQ(utf8_of(item.node->get("label")), "A");
	EXPECT_EQ(loaded->edit_get_total_used_points(), 30);
}

// Loading clears nothing first: "size" makes the floors again, empty, but
// items stay; the runs of a floor replace only the cells they name.
TEST_F(MapFileTest, LoadingKeepsWhatTheFileDoesNotName) {
	ASSERT_TRUE(store_test_pack("packs/test", 3, 2));
	registered_pack("packs/test");
	IRef<Map> map = new_map(1, 4, 4);
	Cell cell = cell_of(1);
	map->get_floor(0)->set_cell(1, 1, &cell);
	place_item(map, "packs/test", 0, 0, 1, 1);
	save(map, "small.map");

	IRef<Map> filled = new_map(1, 4, 4);
	place_item(filled, "packs/test", 1, 0, 2, 2);
	testing::internal::CaptureStdout();
	EXPECT_EQ(filled->load_from_file(file_path("small.map")), OK);
	testing::internal::GetCapturedStdout();
	EXPECT_TRUE(filled->has_item(0, 1, 1));
	EXPECT_TRUE(filled->has_item(0, 2, 2));
	EXPECT_EQ(row_text(filled, 0, 1), "1:1/0/0");

	cell = cell_of(2);
	filled->get_floor(0)->set_cell(3, 0, &cell);
	filled->get_floor(0)->set_cell(0, 2, &cell);
	filled->set("floor/0", int_array({ 0, 1, packed(0, 1) }));
	EXPECT_EQ(row_text(filled, 0, 0), "1:1/0/0 3:2/0/0");
	EXPECT_EQ(row_text(filled, 0, 1), "1:1/0/0");
	EXPECT_EQ(row_text(filled, 0, 2), "0:2/0/0");
}

// Each bad value reports, and stops its own property only.
TEST_F(MapFileTest, BadValuesAreReportedAndStopTheirPropertyAlone) {
	ASSERT_TRUE(store_test_pack("packs/test", 3, 2));
	registered_pack("packs/test");
	struct Case {
		const char *what;
		int floors;
		const char *path;
		Variant value;
		const char *report;
		std::function<void(IRef<Map> &)> prepare;
		std::function<void(IRef<Map> &)> check;
	};
	auto nothing = [](IRef<Map> &) {};
	auto index_lists = [](IRef<Map> &p_map) {
		p_map->set("cp_index", string_array({ "/packs/test" }));
		p_map->set("floor_cp_index", int_array({ 0 }));
		p_map->set("floor_name_index", string_array({ "/packs/test/floors/1" }));
		p_map->set("item_cp_index", int_array({ 0 }));
		p_map->set("item_name_index", string_array({ "/packs/other/items/9" }));
	};
	auto cell_at_column_0 = [&](IRef<Map> &p_map) {
		index_lists(p_map);
		Cell cell = cell_of(0);
		p_map->get_floor(0)->set_cell(0, 2, &cell);
	};
	// A pack that did not load leaves its entry of the index list empty.
	auto missing_pack = [](IRef<Map> &p_map) {
		p_map->set("cp_index", string_array({ "/packs/test", "/packs/none" }));
		p_map->set("floor_cp_index", int_array({ 1 }));
		p_map->set("floor_name_index", string_array({ "/packs/none/floors/0" }));
	};
	const Case cases[] = {
		{ "a cell of a pack that did not load", 1, "floor/0", int_array({ 0, 1, packed(0, 1) }), "Condition ' !cp ' failed.", missing_pack,
				[](IRef<Map> &p_map) { EXPECT_EQ(row_text(p_map, 0, 0), ""); } },
		{ "a run longer than the array", 1, "floor/0", int_array({ 2, 3, packed(0, 1) }), "Index curr + col_count out of size (p_value.size()+1).", index_lists,
				[](IRef<Map> &p_map) { EXPECT_EQ(row_text(p_map, 0, 2), ""); } },
		{ "a run without its count", 1, "floor/0", int_array({ 2 }), "Index curr+2 out of size (p_value.size()+1).", nothing, nothing },
		{ "runs that are text", 1, "floor/0", Variant("cells"), "Condition ' p_value.get_type() != Variant::INT_ARRAY ' failed.", nothing, nothing },
		{ "a floor past the map", 2, "floor/7", int_array({ 0, 1, packed(0, 1) }), "Index floor_num out of size (get_floor_count()).", index_lists, nothing },
		{ "a cell of a model past the index", 1, "floor/0", int_array({ 2, 1, packed(4, 1) }), "Index index out of size (floor_list.size()).", cell_at_column_0,
				[](IRef<Map> &p_map) { EXPECT_EQ(row_text(p_map, 0, 2), "") << "column 0 of the row is emptied"; } },
		{ "an item on a floor past the map", 1, "item/1", variant_array({ Variant(0), Variant(0) }), "Index floor out of size (floor_count).", index_lists,
				[](IRef<Map> &p_map) { EXPECT_EQ(p_map->get_item_map().size(), 0); } },
		{ "a pack path the database does not hold", 1, "cp_index", string_array({ "/packs/none" }), "Condition ' cpid == -1 ' failed.", nothing, nothing },
		{ "an item its pack does not know", 1, "item/0", variant_array({ Variant(0), Variant(0) }), "Condition ' item_index == -1 ' failed.", index_lists,
				[](IRef<Map> &p_map) { EXPECT_EQ(p_map->get_item_map().size(), 0); } },
		{ "a skybox path the database does not hold", 1, "skybox", Variant("/skies/none"), "Condition ' sbid == -1 ' failed.", nothing,
				[](IRef<Map> &p_map) { EXPECT_TRUE(p_map->get_skybox().is_null()); } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		IRef<Map> map = new_map(c.floors, 4, 4);
		c.prepare(map);
		ReportRecorder recorder;
		map->set(c.path, c.value);
		EXPECT_EQ(recorder.messages(), Lines{ c.report });
		c.check(map);
	}
}

// A pack the map has not met registers its floor models once; a cell's
// model is the pack's first slot plus the number the pack gives the path.
TEST_F(MapFileTest, PacksRegisterOnceAndCellsTakeTheirSlots) {
	ASSERT_TRUE(store_test_pack("packs/other", 2, 0));
	ASSERT_TRUE(store_test_pack("packs/test", 3, 0));
	registered_pack("packs/other"); // floor models 0 and 1
	IRef<Map> map = new_map(1, 8, 8);
	ReportRecorder recorder;
	map->set("cp_index", string_array({ "/packs/test" }));
	map->set("floor_cp_index", int_array({ 0 }));
	map->set("floor_name_index", string_array({ "/packs/test/floors/1" }));
	map->set("floor/0", int_array({ 4, 1, packed(0, 3, 9, 1) }));
	map->set("cp_index", string_array({ "/packs/test" }));
	EXPECT_EQ(recorder.messages(), Lines{});
	EXPECT_EQ(row_text(map, 0, 4), "3:3/9/1"); // 2 + 1
	ASSERT_EQ(map_data->get_content_pack_count(), 2);
	IRef<TestContentPack> pack = map_data->get_content_pack(1);
	ASSERT_FALSE(pack.is_null());
	EXPECT_EQ(pack->heard, (std::vector<std::string>{ "load_map_data", "get_floor_index /packs/test/floors/1" }));
}

// Stores at p_path a pack of type T with the floor scenes of the test
// pack (stored first at "packs/test"), T registered under p_type.
template <class T>
void store_test_pack_as(IAPI_Persist *p_persist, IAPI_DB *p_db, const char *p_type, const char *p_path) {
	ASSERT_TRUE(store_test_pack(p_persist, p_db, "packs/test", 3, 0));
	p_persist->register_type(p_type, T::instance_func, true);
	IRef<IAPI> stored = p_persist->load(String("packs/test"));
	IRef<T> pack = pool_new(T);
	pack->set("floor_scenes", stored->get("floor_scenes"));
	ASSERT_EQ(p_persist->save(p_path, pack), OK);
}

// A pack whose "load_map_data" registers nothing.
class SilentPack : public TestContentPack {
public:
	String get_type() const override { return "SilentPack"; }
	bool is_type(const String &p_type) const override { return p_type == "SilentPack" || TestContentPack::is_type(p_type); }
	Variant call(String p_method, const List<Variant> &p_params) override {
		if (p_method == "load_map_data") {
			heard.push_back("load_map_data");
			return Variant();
		}
		return TestContentPack::call(p_method, p_params);
	}
	static IAPIRef instance_func(const String &, const Table<String, Variant> &) { return IAPIRef(pool_new(SilentPack)); }
};

TEST_F(MapFileTest, APackThatDoesNotRegisterGivesItsNumberMinusOne) {
	store_test_pack_as<SilentPack>(persist, db, "SilentPack", "packs/quiet");
	ASSERT_FALSE(HasFatalFailure());
	IRef<Map> map = new_map(1, 8, 8);
	map->set("cp_index", string_array({ "/packs/quiet" }));
	map->set("floor_cp_index", int_array({ 0 }));
	map->set("floor_name_index", string_array({ "/packs/test/floors/2" }));
	map->set("floor/0", int_array({ 0, 1, packed(0, 5) }));
	EXPECT_EQ(map_data->get_content_pack_count(), 0);
	EXPECT_EQ(row_text(map, 0, 0), "5:1/0/0"); // -1 + 2
}

// A pack whose answers to "get_floor_index" and to the gets of its floor
// scenes first run a handler, as a script's pack may do anything while the
// map asks it.
class BusyPack : public TestContentPack {
public:
	std::function<void()> on_floor_index;
	std::function<void()> on_floor_scene;

	Variant get(String p_path) override {
		if (p_path.left(7) == "floors/" && on_floor_scene)
			on_floor_scene();
		return TestContentPack::get(p_path);
	}

	String get_type() const override { return "BusyPack"; }
	bool is_type(const String &p_type) const override { return p_type == "BusyPack" || TestContentPack::is_type(p_type); }
	Variant call(String p_method, const List<Variant> &p_params) override {
		if (p_method == "get_floor_index" && on_floor_index)
			on_floor_index();
		return TestContentPack::call(p_method, p_params);
	}
	static IAPIRef instance_func(const String &, const Table<String, Variant> &) { return IAPIRef(pool_new(BusyPack)); }
};

// A pack asked for a cell's model may change the map under the load: when
// it resizes the map, the cells that follow go to the floor of that number
// as it is then, through its own checks; when it deletes the map data, the
// cells have no slot to take and are left out.
TEST_F(MapFileTest, WhatAPackChangesWhileCellsAreReadIsTakenAsItIsThen) {
	store_test_pack_as<BusyPack>(persist, db, "BusyPack", "packs/busy");
	ASSERT_FALSE(HasFatalFailure());
	IRef<Map> map = new_map(2, 8, 8);
	map->set("cp_index", string_array({ "/packs/busy" }));
	IRef<BusyPack> pack = persist->load(String("packs/busy"));
	ASSERT_FALSE(pack.is_null());
	int resizes = 0;
	pack->on_floor_index = [&] {
		if (resizes++ == 0)
			map->set_map_size(2, 4, 4);
	};
	map->set("floor_cp_index", int_array({ 0 }));
	map->set("floor_name_index", string_array({ "/packs/test/floors/1" }));
	ReportRecorder recorder;
	map->set("floor/1", int_array({ 2, 3, packed(0, 1), packed(0, 3), packed(0, 6) }));
	EXPECT_EQ(recorder.messages(), Lines{ "Index p_column out of size (column_count)." });
	EXPECT_EQ(map->get_column_count(), 4);
	EXPECT_EQ(row_text(map, 1, 2), "1:1/0/0 3:1/0/0");

	pack->on_floor_index = [&] {
		if (map_data)
			pool_delete(map_data);
		map_data = nullptr;
	};
	recorder.clear();
	map->set("floor/0", int_array({ 1, 2, packed(0, 0), packed(0, 2) }));
	EXPECT_EQ(recorder.messages(), Lines(2, "Condition ' !map_data ' failed."));
	EXPECT_EQ(row_text(map, 0, 1), "");
}

// Saving asks each floor model's pack for its scene; a pack that resizes
// the map meanwhile leaves the save the floors as they are then (empty).
TEST_F(MapFileTest, FloorsRebuiltWhileTheirModelsAreAskedForAreSavedAsTheyAreThen) {
	store_test_pack_as<BusyPack>(persist, db, "BusyPack", "packs/busy");
	ASSERT_FALSE(HasFatalFailure());
	IRef<BusyPack> pack = registered_pack("packs/busy");
	ASSERT_FALSE(pack.is_null());
	const char *const moments[] = { "index", "floor" };
	for (const char *moment : moments) {
		SCOPED_TRACE(moment);
		IRef<Map> map = new_map(2, 8, 8);
		for (int col = 0; col < 8; col++) {
			Cell cell = cell_of(col % 3);
			map->get_floor(1)->set_cell(col, 2, &cell);
		}
		int asked = 0;
		// The index lists are built first ("cp_index"), then each floor
		// asks again for the models its cells use.
		pack->on_floor_scene = [&] {
			if (asked++ == (moment[0] == 'i' ? 0 : 3))
				map->set_map_size(2, 8, 8);
		};
		std::vector<std::string> pairs = pairs_in(save(map, "busy.map"));
		pack->on_floor_scene = nullptr;
		EXPECT_GT(asked, 0);
		for (const std::string &pair : pairs)
			EXPECT_NE(pair.rfind("floor/1=", 0), 0u) << pair;
	}
}

TEST_F(MapFileTest, TheGameplayScriptOwnsThePathsTheMapDoesNotKnow) {
	IRef<Map> map = new_map(1, 3, 3);
	// Without a script: nothing answers.
	EXPECT_EQ(map->get("laps").get_type(), Variant::NIL);
	EXPECT_EQ(map->call("start", List<Variant>()).get_type(), Variant::NIL);
	EXPECT_EQ(map->get_property_hint("laps").type, IAPI::PropertyHint::HINT_NONE);
	List<IAPI::MethodInfo> methods;
	map->get_method_list(&methods);
	EXPECT_EQ(methods.size(), 0);

	map->set("gameplay_script", Variant("rules.lua"));
	EXPECT_EQ(take_events(), "init");
	ASSERT_FALSE(map->get_game_iapi().is_null());
	EXPECT_EQ(utf8_of(map->get("gameplay_script")), "rules.lua");
	Lines paths = paths_of(map);
	ASSERT_GE(paths.size(), 2u);
	EXPECT_EQ(Lines(paths.end() - 2, paths.end()), (Lines{ "gameplay_script", "laps" }));
	EXPECT_EQ(map->get("laps").get_int(), 3);
	map->set("laps", Variant(5));
	EXPECT_EQ(take_events(), "set laps");
	EXPECT_EQ(map->get("laps").get_int(), 5);
	EXPECT_EQ(utf8_of(map->call("start", List<Variant>())), "started");
	EXPECT_EQ(take_events(), "start");
	map->get_method_list(&methods);
	ASSERT_EQ(methods.size(), 1);
	EXPECT_EQ(utf8_of(methods[0].name), "start");
	IAPI::PropertyHint hint = map->get_property_hint("laps");
	EXPECT_EQ(hint.type, IAPI::PropertyHint::HINT_RANGE);
	EXPECT_EQ(utf8_of(hint.hint), "1,9");

	// In the file its properties follow the script's path.
	Lines pairs = pairs_in(save(map, "scripted.map"));
	ASSERT_GE(pairs.size(), 2u);
	EXPECT_EQ(Lines(pairs.end() - 2, pairs.end()), (Lines{ "gameplay_script=\"rules.lua\"", "laps=5" }));

	// Another script, or none, sends the running one "unload" first.
	map->set("gameplay_script", Variant("rules.lua"));
	EXPECT_EQ(take_events(), "unload,init");
	res.write_file("broken.lua", "this is not Lua");
	{
		ReportRecorder recorder;
		testing::internal::CaptureStdout();
		map->set("gameplay_script", Variant("broken.lua"));
		testing::internal::GetCapturedStdout();
		EXPECT_TRUE(recorder.has("Condition ' script->load(p_script) != OK ' failed."));
	}
	EXPECT_EQ(take_events(), "unload");
	EXPECT_TRUE(map->get_game_iapi().is_null());
	EXPECT_EQ(utf8_of(map->get("gameplay_script")), "");
	map->set("gameplay_script", Variant("rules.lua"));
	map->clear();
	EXPECT_EQ(take_events(), "init,unload");
	EXPECT_TRUE(map->get_game_iapi().is_null());
}

// A gameplay script may unload itself while the map calls it: its
// instance lives to the end of that call, and goes right after it.
TEST_F(MapFileTest, AGameplayScriptThatUnloadsItselfOutlivesTheCall) {
	res.write_file("quitter.lua",
			"class('Quitter')\n"
			"function Quitter:__finalize__() table.insert(_G.events, 'finalize') end\n"
			"function Quitter:_call(name, ...)\n"
			"  if name == 'quit' then\n"
			"    self:set('gameplay_script', Variant(''))\n"
			"    table.insert(_G.events, 'quit')\n"
			"    self.after = true\n"
			"    return 'gone'\n"
			"  end\n"
			"end\n"
			"function Quitter:_get(path)\n"
			"  if path == 'quitting' then self:set('gameplay_script', Variant('')) return 'now' end\n"
			"end\n"
			"return Quitter\n");
	ReportRecorder recorder;
	IRef<Map> map = new_map(1, 3, 3);
	map->set("gameplay_script", Variant("quitter.lua"));
	EXPECT_EQ(utf8_of(map->call("quit", List<Variant>())), "gone");
	EXPECT_TRUE(map->get_game_iapi().is_null());
	map->set("gameplay_script", Variant("quitter.lua"));
	EXPECT_EQ(utf8_of(map->get("quitting")), "now");
	EXPECT_TRUE(map->get_game_iapi().is_null());
	EXPECT_EQ(take_events(), "quit,finalize,finalize");
	EXPECT_EQ(recorder.messages(), Lines{});
}

// A map file names a script of the game's resources, or none: any other
// path loads nothing, and the script that ran is gone as with no script.
TEST_F(MapFileTest, AMapFileNamesOnlyAScriptOfTheGame) {
	std::string rules = res.read_file("rules.lua");
	res.write_file("g.lua", rules);
	ASSERT_EQ(mkdir((res / "scripts").c_str(), 0700), 0);
	res.write_file("scripts/g.lua", rules);
	struct Case {
		const char *path;
		bool loads;
	};
	const Case cases[] = {
		{ "res://g.lua", true },
		{ "scripts/g.lua", true },
		{ "/opt/g.lua", false },
		{ "../g.lua", false },
		{ "res://../g.lua", false },
		{ "scripts\\g.lua", false },
		{ "http://h/g.lua", false },
	};
	IRef<Map> map = new_map(1, 3, 3);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.path);
		map->set("gameplay_script", Variant("rules.lua"));
		take_events();
		ReportRecorder recorder;
		map->set("gameplay_script", Variant(c.path));
		EXPECT_EQ(!map->get_game_iapi().is_null(), c.loads);
		if (c.loads) {
			EXPECT_EQ(recorder.messages(), Lines{});
			EXPECT_EQ(take_events(), "unload,init");
		} else {
			ASSERT_EQ(recorder.count(), 1u);
			EXPECT_NE(recorder.messages()[0].find(c.path), std::string::npos) << recorder.messages()[0];
			EXPECT_EQ(take_events(), "unload");
			EXPECT_EQ(utf8_of(map->get("gameplay_script")), "");
		}
	}
	// The game's own scripts may load any file.
	map->set_gameplay_script(String::from_utf8((res / "g.lua").c_str()));
	EXPECT_FALSE(map->get_game_iapi().is_null());
}

TEST_F(MapFileTest, AFileThatCannotBeOpenedIsReportedWithItsError) {
	IRef<Map> map = new_map(1, 3, 4);
	ReportRecorder recorder;
	EXPECT_EQ(map->serialize_to_file(file_path("missing/folder/a.map")), ERR_FILE_CANT_OPEN);
	EXPECT_EQ(map->load_from_file(file_path("missing.map")), ERR_FILE_CANT_OPEN);
	EXPECT_EQ(recorder.messages(), Lines(2, "Condition ' err != OK ' failed. returned: err"));
	EXPECT_EQ(map->get_floor_count(), 1);
}

// A file access that counts the ones alive.
class CountedFile : public FileAccessPosix {
public:
	static int alive;
	CountedFile() { alive++; }
	~CountedFile() override { alive--; }
	static FileAccess *make() { return pool_new(CountedFile); }
};
int CountedFile::alive = 0;

// A map class whose set raises, as a script's map class that raises a Lua
// error does (the C++ build of Lua unwinds as an exception).
class RaisingMap : public Map {
public:
	RaisingMap() :
			Map(2, 2, 1, 3, 4) {}
	void set(String p_path, const Variant &p_value) override {
		if (p_path == "name")
			throw std::runtime_error("raised in set");
		Map::set(p_path, p_value);
	}
};

// A script error in the middle of a load goes on to the script, and the
// map file is closed and freed on its way: none is left open per failed
// load.
TEST_F(MapFileTest, AScriptErrorDuringALoadLeavesNoFileOpen) {
	IRef<Map> map = new_map(1, 3, 4);
	save(map, "a.map");
	FileAccess::CreateFunc before = FileAccess::create_func;
	FileAccess::create_func = CountedFile::make;
	{
		IRef<Map> raising(pool_new(RaisingMap));
		EXPECT_THROW(raising->load_from_file(file_path("a.map")), std::runtime_error);
		EXPECT_EQ(CountedFile::alive, 0);
	}
	FileAccess::create_func = before;
}

// A map saved onto a folder, as the program runs with its folder driver, is
// refused as a file that cannot be opened, before anything is written:
// not taken for a disk that refused the bytes, and nothing is left beside
// the folder.
TEST_F(MapFileTest, AFolderIsRefusedAsAFileThatCannotBeOpened) {
	struct DirDriver {
		DirDriver() { DirAccessPosix::register_driver(); }
		~DirDriver() { DirAccess::create_func = nullptr; }
	} dir_driver;
	IRef<Map> map = new_map(1, 3, 4);
	ASSERT_EQ(mkdir((dir / "maps").c_str(), 0755), 0);
	for (const char *name : { "maps", "maps/" }) {
		SCOPED_TRACE(name);
		ReportRecorder recorder;
		EXPECT_EQ(map->serialize_to_file(file_path(name)), ERR_FILE_CANT_OPEN);
		EXPECT_EQ(recorder.messages(), Lines{ "Condition ' err != OK ' failed. returned: err" });
		EXPECT_FALSE(dir.exists("maps.tmp"));
		EXPECT_FALSE(dir.exists("maps/.tmp"));
	}
}

// A disk that fills up (a file size limit, in a child process that alone
// gets it) fails the save instead of leaving a cut map file taken as saved,
// and the map saved there before stays whole.
TEST_F(MapFileTest, ASaveTheDiskRefusedIsNotASuccess) {
	IRef<Map> map = new_map(1, 3, 4);
	map->set("description", Variant("the first"));
	ASSERT_EQ(map->serialize_to_file(file_path("big.map")), OK);
	const std::string earlier = dir.read_file("big.map");
	map->set("description", Variant(String(std::string(3000, 'd').c_str())));
	auto in_child = [&]() -> int {
		signal(SIGXFSZ, SIG_IGN);
		struct rlimit limit = { 1000, 1000 };
		setrlimit(RLIMIT_FSIZE, &limit);
		ReportRecorder recorder;
		bool ok = map->serialize_to_file(file_path("big.map")) == ERR_FILE_CANT_WRITE;
		ok = ok && recorder.has("map file \"" + (dir / "big.map") + "\" was not written whole: the disk refused bytes");
		ok = ok && dir.read_file("big.map") == earlier && !dir.exists("big.map.tmp");
		map->set("description", Variant("short"));
		ok = ok && map->serialize_to_file(file_path("small.map")) == OK;
		return ok ? 0 : 1;
	};
	EXPECT_EXIT(_exit(in_child()), ::testing::ExitedWithCode(0), "");
}

// A size a map cannot have leaves the map as it was: the floors' count and
// size and the cells on them.
TEST_F(MapFileTest, ASizeAMapCannotHaveChangesNothing) {
	struct Case {
		float columns, floors, rows;
		const char *report;
	};
	const Case cases[] = {
		{ 3, 0, 4, "Condition ' p_floors <1 || p_floors>0xFF ' failed." },
		{ 3, 300, 4, "Condition ' p_floors <1 || p_floors>0xFF ' failed." },
		{ 0, 1, 4, "Condition ' p_columns<= 0 ' failed." },
		{ 3, 1, 0.5f, "Condition ' p_rows<= 0 ' failed." },
		{ 256, 1, 4, "Condition ' p_columns > 0xFF ' failed." },
		{ 3, 1, 256, "Condition ' p_rows > 0xFF ' failed." },
		{ 3, 1, 1e20f, "Condition ' p_rows > 0xFF ' failed." },
		{ NAN, 1, 1, "map size (nan, 1, 1) is not finite: the map stays as it was" },
		{ 3, INFINITY, 1, "map size (3, inf, 1) is not finite: the map stays as it was" },
	};
	IRef<Map> map = new_map(2, 5, 6);
	Cell cell = cell_of(1);
	map->get_floor(1)->set_cell(4, 5, &cell);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.report);
		ReportRecorder recorder;
		map->set("size", Variant(Vector3(c.columns, c.floors, c.rows)));
		EXPECT_EQ(recorder.messages(), Lines{ c.report });
		EXPECT_EQ(map->get_floor_count(), 2);
		EXPECT_EQ(map->get_column_count(), 5);
		EXPECT_EQ(map->get_row_count(), 6);
		EXPECT_EQ(row_text(map, 1, 5), "4:1/0/0");
	}
	ReportRecorder recorder;
	map->set("size", Variant(Vector3(255.9f, 1, 1)));
	EXPECT_EQ(recorder.count(), 0u);
	EXPECT_EQ(map->get_column_count(), 255);
}

// What a file may set on an item is what the item offers for editing;
// an item value that is not [index, orientation] places nothing; a name
// list shorter than its pack list names the first entries only.
TEST_F(MapFileTest, FileValuesReachOnlyWhatTheyMayName) {
	ASSERT_TRUE(store_test_pack("packs/test", 3, 2));
	give_items_scripts("packs/test", 2);
	registered_pack("packs/test");
	IRef<Map> map = new_map(1, 4, 4);
	place_item(map, "packs/test", 0, 0, 1, 0);
	IRef<MapItemScene> node = map->get_item(0, 1, 0).node;
	ReportRecorder recorder;
	map->set("item/256/properties", variant_array({ Variant("script"), Variant(""), Variant("label"), Variant("B"), Variant("count"), Variant(4) }));
	EXPECT_EQ(recorder.messages(), Lines{ "map file sets item property \"script\", which the item does not list in its editable_values: skipped" });
	EXPECT_FALSE(node->get_script().is_null());
	EXPECT_EQ(utf8_of(node->get("label")), "B");
	EXPECT_EQ(node->get("count").get_int(), 4);

	recorder.clear();
	map->set("item_cp_index", int_array({ 0, 0 }));
	map->set("cp_index", string_array({ "/packs/test" }));
	map->set("item_cp_index", int_array({ 0, 0, 0 }));
	map->set("item_name_index", string_array({ "/packs/test/items/1" }));
	map->set("item/512", Variant(0));
	map->set("item/512", variant_array({ Variant(0) }));
	const char *not_an_item = "Condition ' p_value.get_type() != Variant::VARIANT_ARRAY || p_value.size() < 2 ' failed.";
	EXPECT_EQ(recorder.messages(), (Lines{
										   "Index cpid out of size (cp_list.size()).",
										   "Index i out of size (p_value.size()).",
										   not_an_item,
										   not_an_item,
								   }));
	EXPECT_FALSE(map->has_item(0, 2, 0));
	// The first entry is named, and an item from it can be placed.
	testing::internal::CaptureStdout();
	map->set("item/768", variant_array({ Variant(0), Variant(1) }));
	testing::internal::GetCapturedStdout();
	EXPECT_TRUE(map->has_item(0, 3, 0));
	EXPECT_EQ(map->get_item(0, 3, 0).points, 20);
}

// A map file cut anywhere is refused whole, with a report naming it, and the
// map it was loaded over stays exactly as it was: a half-applied load would
// mix the file's values with the old ones, and the next save would write
// that mixture over the good file. The whole file still loads.
TEST_F(MapFileTest, EveryPrefixOfAMapFileIsRefusedAndChangesNothing) {
	ASSERT_TRUE(store_test_pack("packs/test", 3, 2));
	registered_pack("packs/test");
	IRef<Map> map = new_map(2, 6, 6);
	Cell cell = cell_of(2, 3, 1);
	map->get_floor(1)->set_cell(4, 5, &cell);
	place_item(map, "packs/test", 1, 1, 2, 3);
	map->set("name", Variant("cut"));
	const std::string whole = save(map, "whole.map");

	// What the cut files are loaded over: another map, loaded from a file.
	IRef<Map> old = new_map(1, 3, 3);
	Cell other = cell_of(1);
	old->get_floor(0)->set_cell(2, 1, &other);
	place_item(old, "packs/test", 0, 0, 0, 2);
	old->set("name", Variant("old"));
	save(old, "old.map");
	IRef<Map> target = new_map(1, 1, 1);
	testing::internal::CaptureStdout();
	ASSERT_EQ(target->load_from_file(file_path("old.map")), OK);
	testing::internal::GetCapturedStdout();
	const std::string before = save(target, "before.map");
	const std::string cut_path = utf8_of(file_path("cut.map"));

	for (size_t len = 0; len < whole.size(); len++) {
		SCOPED_TRACE(len);
		dir.write_file("cut.map", whole.substr(0, len));
		ReportRecorder recorder;
		testing::internal::CaptureStdout();
		EXPECT_EQ(target->load_from_file(file_path("cut.map")), ERR_FILE_CORRUPT);
		testing::internal::GetCapturedStdout();
		// The reader's own report of the short read may come first; the
		// refusal is the last word.
		ASSERT_GE(recorder.count(), 1u);
		const std::string report = recorder.messages().back();
		EXPECT_EQ(report.rfind("map file \"" + cut_path + "\" refused: ", 0), 0u) << report;
		EXPECT_NE(report.find("; the map stays as it was"), std::string::npos) << report;
		EXPECT_EQ(save(target, "after.map"), before);
	}
	EXPECT_EQ(save(target, "after.map"), before);
	EXPECT_EQ(target->get_item(0, 0, 2).points, 10);

	testing::internal::CaptureStdout();
	ReportRecorder recorder;
	EXPECT_EQ(target->load_from_file(file_path("whole.map")), OK);
	testing::internal::GetCapturedStdout();
	EXPECT_EQ(recorder.messages(), Lines{});
	EXPECT_EQ(row_text(target, 1, 5), "4:2/3/1");
	EXPECT_TRUE(target->has_item(1, 2, 3));
	EXPECT_EQ(utf8_of(target->get("name")), "cut");
}

// Files with forged counts, lengths, floors and keys: what cannot be read
// to its end is refused and changes nothing; what reads whole is applied
// pair by pair, each bad value reported and stopping only its property.
TEST_F(MapFileTest, DamagedMapFilesAreRefusedOrApplyWhatIsSound) {
	ASSERT_TRUE(store_test_pack("packs/test", 3, 2));
	registered_pack("packs/test");
	struct Case {
		const char *what;
		std::string bytes;
		Error want;
		const char *report;
	};
	FileBytes head;
	head.text("Corvelle::Map").text("size").vector3_value(6, 2, 6);
	const Case cases[] = {
		{ "an array claiming 4 000 000 000 names", FileBytes(head).text("cp_index").u8(22).u32(4000000000u).text("x").text("").bytes, ERR_FILE_CORRUPT,
				"the value of \"cp_index\" cannot be read" },
		{ "a path longer than the file", FileBytes(head).u32(1000).raw("floor/0").bytes, ERR_FILE_CORRUPT, "it is damaged after 1 whole properties" },
		{ "a path that is not UTF-8", FileBytes(head).text("floor/\xC0\x80").int_array({ 0, 1, 0 }).text("").bytes, ERR_FILE_CORRUPT,
				"it is damaged after 1 whole properties" },
		{ "no end", FileBytes(head).text("name").string_value("x").bytes, ERR_FILE_CORRUPT, "it is cut short after 2 whole properties" },
		{ "a floor number past every map", FileBytes(head).text("floor/99999999999").int_array({ 0, 1, 0 }).text("").bytes, OK,
				"Index floor_num out of size (get_floor_count())." },
		{ "an item key past every map", FileBytes(head).text("item/4294967295").raw(FileBytes().u8(24).u32(2).int_value(0).int_value(0).bytes).text("").bytes, OK,
				"Index floor out of size (floor_count)." },
		{ "runs claiming 2 000 000 000 cells", FileBytes(head).text("floor/0").int_array({ 0, 2000000000u, 0 }).text("").bytes, OK,
				"Index curr + col_count out of size (p_value.size()+1)." },
	};
	const std::string bad_path = utf8_of(file_path("bad.map"));
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		dir.write_file("bad.map", c.bytes);
		IRef<Map> bad = new_map(1, 1, 1);
		ReportRecorder recorder;
		EXPECT_EQ(bad->load_from_file(file_path("bad.map")), c.want);
		if (c.want == OK) {
			EXPECT_TRUE(recorder.has(c.report)) << ::testing::PrintToString(recorder.messages());
			// The size came first, and was applied.
			EXPECT_EQ(bad->get_floor_count(), 2);
			EXPECT_EQ(bad->get_column_count(), 6);
		} else {
			// The reader's own report of what it met may come first.
			ASSERT_GE(recorder.count(), 1u);
			EXPECT_EQ(recorder.messages().back(), "map file \"" + bad_path + "\" refused: " + c.report + "; the map stays as it was");
			EXPECT_EQ(bad->get_floor_count(), 1);
			EXPECT_EQ(bad->get_column_count(), 1);
		}
	}
}
