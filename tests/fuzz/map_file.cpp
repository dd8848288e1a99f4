// Map files: Map::load_from_file of the input written as a file, over a map
// already loaded from a saved file, as a saved map, a download or the local
// cache is read. The object database (SQLite,
// in a folder of this process) holds the test content pack "/packs/test"
// with three floor scenes and two item scenes, registered with the MapData
// before the first input, and a skybox scene "/skies/blue". There is no
// script runtime: a gameplay script a file names is refused or fails to be
// made, and either way none runs.
//
// Promises: no crash, no hang, no leak (the pools end as they began); a
// file that is refused leaves the map it was loaded over exactly as it was
// (it saves to the same bytes); one that loads leaves the map its shape: 1
// to 255 floors of one size, 1 to 255 columns and rows, rows of sorted
// cells inside the floor, items inside the map; and what a map file gives
// survives a save and a load unchanged: every file the map writes loads,
// and once written and read back, a second writing and reading makes the
// same bytes.
#include "fileio/iapi_db_sql.h"
#include "fileio/sql_client_sqlite.h"
#include "game/map.h"
#include "game/map_data.h"
#include "scene/nodes/scene_node.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/game/support/content_pack.h"
#include "types/global_vars.h"
#include "types/iapi/iapi_persist.h"

using namespace Corvelle;

static IRef<Map> new_map() {
	IRef<Map> map = IRef<Map>(pool_new(Map(2, 2, 1, 1, 1)));
	map->set_item_parent(IRef<Node>(pool_new(Node)));
	return map;
}

// What the engine keeps from its first use on (tables of the scene and
// physics types an item scene holds, the database's prepared statements)
// is made before the first input, so each input's pools can balance.
static void warm_up() {
	IRef<Map> map = new_map();
	map->set("size", Variant(Vector3(4, 1, 4)));
	Variant packs(Variant::STRING_ARRAY, 1);
	packs.array_set_string(0, "/packs/test");
	map->set("cp_index", packs);
	Variant pack_index(Variant::INT_ARRAY, 1);
	pack_index.array_set_int(0, 0);
	map->set("item_cp_index", pack_index);
	Variant names(Variant::STRING_ARRAY, 1);
	names.array_set_string(0, "/packs/test/items/0");
	map->set("item_name_index", names);
	Variant item(Variant::VARIANT_ARRAY, 2);
	item[0] = Variant(0);
	item[1] = Variant(0);
	map->set("item/0", item);
	map->set("skybox", Variant("/skies/blue"));
	map->serialize_to_file(scratch_path("warm.map"));
}

extern "C" int LLVMFuzzerInitialize(int *p_argc, char ***p_argv) {
	start_engine();
	fail_on_report("No more iapi slots left.");
	// Never destroyed, like the pools: the registry, the settings (the
	// gameplay script's path rule reads them), the database and the
	// MapData with the pack it registered.
	IAPI_Persist *persist = pool_new(IAPI_Persist(nullptr));
	register_test_pack_types(persist);
	GlobalVars *vars = pool_new(GlobalVars);
	vars->set("path/resources", String::from_utf8(scratch_dir().get_path().c_str()));
	static TempDir db_dir;
	SQL_Client_SQLite *client = new SQL_Client_SQLite(String::from_utf8((db_dir / "objects.db").c_str()));
	IAPI_DB_SQL *db = new IAPI_DB_SQL(client);
	if (db->create_schema(IAPI_DB_SQL::SCHEMA_SQLITE) != OK)
		fuzz_fail("no object database");
	persist->set_db(db);
	if (!store_test_pack(persist, db, "packs/test", 3, 2))
		fuzz_fail("the test pack was not stored");
	{
		IRef<SceneNode> sky = pool_new(SceneNode);
		if (persist->save("skies/blue", sky) != OK)
			fuzz_fail("the skybox was not stored");
	}
	pool_new(MapData);
	IAPIRef pack = persist->load(String("packs/test"));
	if (pack.is_null())
		fuzz_fail("the test pack does not load");
	pack->call("load_map_data", List<Variant>());
	warm_up();
	return 0;
}

static void check_shape(const IRef<Map> &p_map) {
	int floors = p_map->get_floor_count();
	FUZZ_CHECK(floors >= 1 && floors <= 255);
	int columns = p_map->get_column_count();
	int rows = p_map->get_row_count();
	FUZZ_CHECK(columns >= 1 && columns <= 255 && rows >= 1 && rows <= 255);
	for (int f = 0; f < floors; f++) {
		Floor *floor = p_map->get_floor(f);
		FUZZ_CHECK(floor->get_column_count() == columns && floor->get_row_count() == rows);
		for (int r = 0; r < rows; r++) {
			Row *row = floor->get_row(r);
			for (int i = 0; i < row->size(); i++) {
				Cell cell = (*row)[i];
				FUZZ_CHECK(!cell.is_empty() && cell.col < columns);
				FUZZ_CHECK(i == 0 || (*row)[i - 1].col < cell.col);
			}
		}
	}
	Vector<ItemMapPosition> keys = p_map->get_item_map().get_keys();
	for (int i = 0; i < keys.size(); i++) {
		int floor, col, row;
		Map::get_location(keys[i], floor, col, row);
		FUZZ_CHECK(floor < floors && col < columns && row < rows);
	}
}

// Loads p_from into a new map, checks it and saves it to p_to.
static void load_and_save(const String &p_from, const String &p_to) {
	IRef<Map> map = new_map();
	FUZZ_CHECK(map->load_from_file(p_from) == OK);
	check_shape(map);
	FUZZ_CHECK(map->serialize_to_file(p_to) == OK);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	String input = write_scratch_file("input.map", p_data, p_size);
	String before = scratch_path("before.map");
	String after = scratch_path("after.map");
	String once = scratch_path("once.map");
	String twice = scratch_path("twice.map");
	String thrice = scratch_path("thrice.map");
	{
		PoolBalance balance;
		IRef<Map> map = new_map();
		FUZZ_CHECK(map->load_from_file(scratch_path("warm.map")) == OK);
		FUZZ_CHECK(map->serialize_to_file(before) == OK);
		if (map->load_from_file(input) != OK) {
			FUZZ_CHECK(map->serialize_to_file(after) == OK);
			FUZZ_CHECK(scratch_dir().read_file("before.map") == scratch_dir().read_file("after.map"));
			return 0;
		}
		check_shape(map);
		FUZZ_CHECK(map->serialize_to_file(once) == OK);
		map = IRef<Map>();
		load_and_save(once, twice);
		load_and_save(twice, thrice);
	}
	FUZZ_CHECK(scratch_dir().read_file("twice.map") == scratch_dir().read_file("thrice.map"));
	return 0;
}
