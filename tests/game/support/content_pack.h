// Test support: a content pack as the game's scripts define them, written in
// C++ so the map's tests need no script. It is the persistent type
// "TestContentPack", and it answers exactly what a map asks of a pack:
//
//   call "load_map_data"          MapData's add_content_pack with itself, then
//                                 add_floor for each floor model, in order
//   call "get_floor_index" (path) the number of the floor whose scene has
//                                 that path, -1 when none
//   call "get_item_index" (path)  the same for the items
//   get "floors/<k>/scene"        the floor's scene, loaded from the database
//   get "items/<i>/points"        the item's points
//
// Stored (and set) through three properties: "floor_scenes" and
// "item_scenes" (the scenes' database paths, by number, in the database's
// own form: "/packs/test/floors/1") and "item_points". Every call it hears
// is kept in `heard`: "load_map_data", "get_floor_index /packs/test/floors/1".
//
// register_test_pack_types registers it (shared: one live pack per stored
// one, as a game's packs are) with the node types its scenes hold:
// "SceneNode", "DummyNode", "CollisionNode" and "MeshNode". store_test_pack
// stores a pack with its scenes:
//   <pack>                 the TestContentPack
//   <pack>/floors/<k>      a SceneNode "floor_<k>" with a DummyNode "model"
//   <pack>/items/<i>       a SceneNode "item_<i>" with a MeshNode "look" (no
//                          mesh) and a CollisionNode "body", both owned by
//                          the scene; item i costs 10 x (i + 1) points
// Floor model k of the pack gets floor type TYPE_BOX and LOD tile k.
//
// Needs no test framework: the fuzz targets use it too.
#pragma once

#include <string>
#include <vector>

#include "types/iapi/iapi.h"

class IAPI_DB;
class IAPI_Persist;

// What a pack's raising call throws: a script's error unwinds so.
struct TestPackError {};

class TestContentPack : public IAPI {
	DVector<String> floor_scenes;
	DVector<String> item_scenes;
	DVector<int> item_points;

	// The handle that holds this pack; null while none does.
	IRef<IAPI> self_ref();

public:
	std::vector<std::string> heard;
	// A call of this name raises TestPackError after it is heard, as a
	// script's pack raises its error into the map that asked; "" for none.
	std::string raising_call;

	static String get_type_static() { return "TestContentPack"; }
	String get_type() const override { return get_type_static(); }
	bool is_type(const String &p_type) const override { return p_type == get_type_static() || IAPI::is_type(p_type); }

	void set(String p_path, const Variant &p_value) override;
	Variant get(String p_path) override;
	void get_property_list(List<PropertyInfo> *p_list) override;
	Variant call(String p_method, const List<Variant> &p_params) override;

	static IAPIRef instance_func(const String &p_type, const Table<String, Variant> &p_params);
};

void register_test_pack_types(IAPI_Persist *p_persist);
// Stores the pack at p_path with p_floors floor scenes and p_items item
// scenes; true when everything was stored.
bool store_test_pack(IAPI_Persist *p_persist, IAPI_DB *p_db, const char *p_path, int p_floors, int p_items);
