/*
 * Plays a game's content pack: it keeps scene paths and points in three properties and answers a
 * map's questions about them. store_test_pack saves the scenes first and then a pack that lists
 * their database paths. Once such a pack is loaded, "load_map_data" enters it and its floor models
 * in the MapData, and get and call then translate between numbers, paths and scenes. The types
 * have to be registered before a stored pack is loaded, as the persistence layer makes objects by
 * type name.
 */
#include "tests/game/support/content_pack.h"

#include "fileio/iapi_db.h"
#include "game/map_data.h"
#include "scene/nodes/collision_node.h"
#include "scene/nodes/dummy_node.h"
#include "scene/nodes/mesh_node.h"
#include "scene/nodes/scene_node.h"
#include "tests/support/test_text.h"
#include "types/iapi/iapi_persist.h"

using namespace Corvelle;

// call has only `this`, while add_content_pack takes a handle, so one is obtained through a weak
// reference to this object.
IRef<IAPI> TestContentPack::self_ref() {
	return WeakRef<IAPI>(this).get();
}

void TestContentPack::set(String p_path, const Variant &p_value) {
	if (p_path == "floor_scenes")
		floor_scenes = p_value.get_string_array();
	else if (p_path == "item_scenes")
		item_scenes = p_value.get_string_array();
	else if (p_path == "item_points")
		item_points = p_value.get_int_array();
}

// The stored lists are matched by their whole path; other paths are split at "/". "items/1/points"
// gives the kind "items", the number 1 and "points", hence item_points[1], which is 20 in a pack
// from store_test_pack. Paths of another shape give an empty Variant.
Variant TestContentPack::get(String p_path) {
	if (p_path == "floor_scenes") {
		Variant value;
		value.set_string_array(floor_scenes);
		return value;
	}
	if (p_path == "item_scenes") {
		Variant value;
		value.set_string_array(item_scenes);
		return value;
	}
	if (p_path == "item_points") {
		Variant value;
		value.set_int_array(item_points);
		return value;
	}
	String kind = p_path.get_slice("/", 0);
	String what = p_path.get_slice("/", 2);
	int number = p_path.get_slice("/", 1).to_int();
	if (kind == "floors" && what == "scene") {
		FAIL_INDEX_V(number, floor_scenes.size(), Variant());
		// The pack keeps just the path of a scene and asks the persistence layer for the scene on
		// each request.
		return IObjRef(IAPI_Persist::get_singleton()->load(floor_scenes[number]));
	}
	if (kind == "items" && what == "points") {
		FAIL_INDEX_V(number, item_points.size(), Variant());
		return item_points[number];
	}
	return Variant();
}

// Lists just the three stored arrays; the paths that get works out, such as "floors/0/scene", stay
// out, so they are not saved with the pack.
void TestContentPack::get_property_list(List<PropertyInfo> *p_list) {
	p_list->push_back(PropertyInfo(Variant::STRING_ARRAY, "floor_scenes"));
	p_list->push_back(PropertyInfo(Variant::STRING_ARRAY, "item_scenes"));
	p_list->push_back(PropertyInfo(Variant::INT_ARRAY, "item_points"));
}

// The number of the scene with path p_path in p_scenes; -1 when none has it.
static int number_of(const DVector<String> &p_scenes, const String &p_path) {
	for (int i = 0; i < p_scenes.size(); i++) {
		// The match is exact, so a path must have the same form as the stored one; of two equal
		// entries the first counts.
		if (p_scenes[i] == p_path)
			return i;
	}
	return -1;
}

// Notes the method and its first parameter before doing anything, so a call that raises or that
// the pack does not know is in `heard` too. Unknown methods, and the two index lookups without a
// parameter, give an empty Variant.
Variant TestContentPack::call(String p_method, const List<Variant> &p_params) {
	std::string line = utf8_of(p_method);
	if (p_params.size())
		line += " " + utf8_of(p_params[0].get_string());
	heard.push_back(line);
	// Throws before any work is done, so a raising "load_map_data" leaves the MapData as it was.
	if (!raising_call.empty() && utf8_of(p_method) == raising_call)
		throw TestPackError();

	if (p_method == "load_map_data") {
		MapData *map_data = MapData::get_singleton();
		FAIL_IF_V(!map_data, Variant());
		map_data->add_content_pack(self_ref());
		// The pack was appended just now, so its number is the last one: with two packs there
		// before, the count is 3 and this pack is 2.
		int pack = map_data->get_content_pack_count() - 1;
		for (int k = 0; k < floor_scenes.size(); k++) {
			FloorThemeModel model;
			model.content_pack = pack;
			// This number counts within the pack, while add_floor's slots run across packs. Adding
			// the models in order keeps floor k at the pack's first slot plus k, which maps rely
			// on when they compute a theme.
			model.floor_index = k;
			model.floor_type = TYPE_BOX;
			model.lod_texture_index = k;
			map_data->add_floor(model);
		}
		return Variant();
	}
	if (p_method == "get_floor_index" && p_params.size())
		return number_of(floor_scenes, p_params[0].get_string());
	if (p_method == "get_item_index" && p_params.size())
		return number_of(item_scenes, p_params[0].get_string());
	return Variant();
}

IAPIRef TestContentPack::instance_func(const String &p_type, const Table<String, Variant> &p_params) {
	return IAPIRef(pool_new(TestContentPack));
}

namespace {

// Fits the function type that register_type takes and ignores both arguments, so one template
// serves the plain node types.
template <class T>
IAPIRef make_node(const String &, const Table<String, Variant> &) {
	return IAPIRef(pool_new(T));
}

// p_name under p_parent, owned by p_scene, so the scene stores it.
template <class T>
void add_owned(const IRef<Node> &p_parent, const char *p_name, const IRef<Node> &p_scene) {
	IRef<Node> node = IRef<Node>(pool_new(T));
	node->set_name(p_name);
	p_parent->add_child(node);
	node->set_owner(p_scene);
}

} // namespace

void register_test_pack_types(IAPI_Persist *p_persist) {
	// Shared, as a game's packs are: a map that names a pack finds the one
	// that registered its floor models, not a second copy.
	p_persist->register_type("TestContentPack", TestContentPack::instance_func, true);
	p_persist->register_type("SceneNode", SceneNode::IAPI_DEFAULT_INSTANCE_FUNC);
	p_persist->register_type("DummyNode", make_node<DummyNode>);
	p_persist->register_type("CollisionNode", make_node<CollisionNode>);
	p_persist->register_type("MeshNode", make_node<MeshNode>);
}

// The scenes go first because the pack records the path the database gives for each scene's ID.
// The first failed save ends the work with false, and scenes saved by then stay in the database.
// With 3 floors and 2 items it saves floors 0 to 2, items 0 and 1 at 10 and 20 points, and last
// the pack.
bool store_test_pack(IAPI_Persist *p_persist, IAPI_DB *p_db, const char *p_path, int p_floors, int p_items) {
	String base = String::from_utf8(p_path);
	DVector<String> floor_scenes;
	DVector<String> item_scenes;
	DVector<int> item_points;
	for (int k = 0; k < p_floors; k++) {
		String path = base + "/floors/" + String::num(k);
		IRef<SceneNode> scene = pool_new(SceneNode);
		scene->set_name(String("floor_") + String::num(k));
		add_owned<DummyNode>(scene, "model", scene);
		if (p_persist->save(path, scene) != OK)
			return false;
		// Takes the path back from the database instead of reusing `path`, because the index
		// lookups compare text exactly and the database's form begins with a slash.
		floor_scenes.push_back(p_db->get_path(scene->get_ID()));
	}
	for (int i = 0; i < p_items; i++) {
		String path = base + "/items/" + String::num(i);
		IRef<SceneNode> scene = pool_new(SceneNode);
		scene->set_name(String("item_") + String::num(i));
		add_owned<MeshNode>(scene, "look", scene);
		add_owned<CollisionNode>(scene, "body", scene);
		if (p_persist->save(path, scene) != OK)
			return false;
		item_scenes.push_back(p_db->get_path(scene->get_ID()));
		item_points.push_back(10 * (i + 1));
	}
	IRef<TestContentPack> pack = pool_new(TestContentPack);
	Variant value;
	value.set_string_array(floor_scenes);
	pack->set("floor_scenes", value);
	value.set_string_array(item_scenes);
	pack->set("item_scenes", value);
	value.set_int_array(item_points);
	pack->set("item_points", value);
	return p_persist->save(base, pack) == OK;
}

