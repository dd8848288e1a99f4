// The content pack of the test support answers the map's protocol from a
// real object database, and its item scenes load into item scenes.
#include "fileio/iapi_db_sql.h"
#include "game/map.h"
#include "game/map_item_scene.h"
#include "tests/game/support/test_content_pack.h"
#include "tests/support/report_recorder.h"

using namespace Corvelle;

namespace {

// Stores a small content pack in an object database, loads it back through persist, and checks
// what the loaded objects answer. The first test calls the pack's methods by name, follows the
// floors into map_data, and ends by comparing the pack's log of calls. The second loads one item
// scene into an existing MapItemScene, then places it on a Map. In both, storing must come first,
// since the later loads and ID lookups use the stored paths.
Variant call_with(IAPI *p_object, const char *p_method, const char *p_argument) {
	List<Variant> params;
	params.push_back(Variant(p_argument));
	return p_object->call(p_method, params);
}

} // namespace

TEST_F(PackDatabaseTest, AStoredPackAnswersWhatAMapAsks) {
	ASSERT_TRUE(store_test_pack("packs/test", 3, 2));
	ReportRecorder recorder;
	IRef<IAPI> loaded = persist->load(String("packs/test"));
	IRef<TestContentPack> pack = loaded;
	ASSERT_FALSE(pack.is_null());

	pack->call("load_map_data", List<Variant>());
	EXPECT_EQ(map_data->get_content_pack_count(), 1);
	EXPECT_EQ(map_data->get_floor_count(), 3);
	EXPECT_EQ(map_data->get_pack_index(loaded), 0);
	const FloorThemeModel &model = map_data->get_floor(2);
	EXPECT_EQ(model.content_pack, 0);
	EXPECT_EQ(model.floor_index, 2);
	EXPECT_EQ(model.floor_type, TYPE_BOX);
	EXPECT_EQ(model.lod_texture_index, 2);

	EXPECT_EQ(call_with(pack.ptr(), "get_floor_index", "/packs/test/floors/1").get_int(), 1);
	// An item path asked for as a floor gives -1, because 0 is a real index and can't mean "not
	// found".
	EXPECT_EQ(call_with(pack.ptr(), "get_floor_index", "/packs/test/items/1").get_int(), -1);
	EXPECT_EQ(call_with(pack.ptr(), "get_item_index", "/packs/test/items/1").get_int(), 1);
	EXPECT_EQ(call_with(pack.ptr(), "get_item_index", "/packs/other/items/0").get_int(), -1);
	EXPECT_EQ(pack->get("items/1/points").get_int(), 20);
	EXPECT_EQ(pack->get("items/0/points").get_type(), Variant::INT);

	Variant scene_value = pack->get("floors/2/scene");
	ASSERT_EQ(scene_value.get_type(), Variant::IOBJ);
	IRef<SceneNode> scene = scene_value.get_IOBJ();
	ASSERT_FALSE(scene.is_null());
	EXPECT_EQ(path_of(scene->get_ID()), "/packs/test/floors/2");
	EXPECT_EQ(tree(scene), "floor_2(model)");
	EXPECT_EQ(recorder.count(), 0u);

	// The whole list is compared, so order and number both count: one load plus four index queries
	// make five entries. The property reads through get() add none, but another call_with above
	// would need its own entry here.
	EXPECT_EQ(pack->heard, (std::vector<std::string>{
								   "load_map_data",
								   "get_floor_index /packs/test/floors/1",
								   "get_floor_index /packs/test/items/1",
								   "get_item_index /packs/test/items/1",
								   "get_item_index /packs/other/items/0",
						   }));
}

TEST_F(PackDatabaseTest, AnItemSceneLoadsIntoAnItemAndGathersItsNodes) {
	ASSERT_TRUE(store_test_pack());
	IRef<IAPI> pack = persist->load(String("packs/test"));
	ObjID id = db->get_ID("packs/test/items/1");
	ASSERT_NE(id, OBJ_INVALID_ID);

	ReportRecorder recorder;
	IRef<MapItemScene> scene = pool_new(MapItemScene);
	// The scene is passed in as the target, so the checks below look at this same object rather
	// than the returned reference.
	ASSERT_FALSE(persist->load(id, scene).is_null());
	EXPECT_EQ(tree(scene), "item_1(look,body)");
	EXPECT_EQ(scene->get_ID(), id);

	IRef<Map> map = IRef<Map>(pool_new(Map(2, 2, 2, 8, 8)));
	IRef<Node> parent = make("items");
	map->set_item_parent(parent);
	Item item;
	item.node = scene;
	item.content_pack = pack;
	item.points = pack->get("items/1/points").get_int();
	map->add_item(1, 4, 2, item);
	// The total is 20 because this is the only item added and its points came from the pack.
	EXPECT_EQ(map->edit_get_total_used_points(), 20);
	int floor, col, row;
	map->find_item_type(id, floor, col, row);
	EXPECT_EQ(std::vector<int>({ floor, col, row }), std::vector<int>({ 1, 4, 2 }));

	scene->set_teleport_mode(true);
	EXPECT_TRUE(scene->get_node("body")->get("teleports").get_bool());
	scene->set_nodes_state(false);
	EXPECT_FALSE(scene->get_node("look")->get("visible").get_bool());
	EXPECT_EQ(recorder.count(), 0u);
}
