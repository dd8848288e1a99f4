// The map's property list: what set and get answer, in the order map files
// keep it (see map.h and map_file.cpp), and the gameplay script, a script
// instance that owns every path the map does not know.
//
// set takes the pairs a map file, a download or the cache hands it, so every
// value is outside input: each property checks what it reads and a failed
// check reports and stops that property alone; the properties before and
// after it are applied as they come. Beyond the checks that keep the map
// whole, three take what a file may ask for no further than the map's own
// files go:
//   "size"                   every component finite and, truncated, 1..255,
//                            or the map stays as it was;
//   "item/<key>/properties"  only the names the item lists in its
//                            "editable_values", exactly what get writes;
//   "gameplay_script"        only a path of the game's resources (the
//                            settings' content-path rule); any other is
//                            taken as no script.
#include "game/map.h"

#include <cmath>
#include <cstdio>

#include "fileio/iapi_db.h"
#include "game/map_data.h"
#include "game/map_item_scene.h"
#include "scene/nodes/scene_node.h"
#include "types/global_vars.h"
#include "types/iapi/iapi_persist.h"

namespace Corvelle {

// A null handle, reported as the check "!<handle>" reads.
#define FAIL_IF_NULL(m_ref)                                                             \
	do {                                                                                \
		if ((m_ref).is_null()) {                                                        \
			report_error(__FILE__, __LINE__, "Condition ' !" #m_ref " ' failed."); \
			return;                                                                     \
		}                                                                               \
	} while (0)

static bool begins_with(const String &p_text, const char *p_prefix, int p_length) {
	return p_text.left(p_length) == p_prefix;
}

static String text_after(const String &p_text, int p_length) {
	return p_text.substr(p_length, p_text.length() - p_length);
}

// An array of the strings of p_list, in order; nil for an empty list (a
// Variant holds no empty array).
template <class T, class F>
static Variant string_array_of(const DVector<T> &p_list, F p_field) {
	Variant value;
	if (p_list.size() == 0)
		return value;
	DVector<String> strings;
	if (strings.resize(p_list.size()) != OK)
		return value;
	for (int i = 0; i < p_list.size(); i++)
		strings.set(i, p_field(p_list[i]));
	value.set_string_array(strings);
	return value;
}

// For each entry of p_list, the cp_list index of its pack; nil when empty.
template <class T>
static Variant cp_index_array_of(const DVector<T> &p_list, const Table<String, int> &p_cp_table, IAPI_DB *p_db) {
	Variant value;
	if (p_list.size() == 0)
		return value;
	DVector<int> indices;
	if (!p_db || indices.resize(p_list.size()) != OK)
		return value;
	for (int i = 0; i < p_list.size(); i++) {
		IRef<IAPI> pack = p_list[i].content_pack;
		String path = pack.is_null() ? String() : p_db->get_path(pack->get_ID());
		indices.set(i, p_cp_table.get(path));
	}
	value.set_int_array(indices);
	return value;
}

// The packs of the floor or item index list, from their cp_list indices in
// p_value: the list takes the value's size, and its table starts empty.
template <class T>
static void set_index_packs(DVector<T> &r_list, Table<String, int> &r_table, const DVector<Map::CPIndex> &cp_list, const Variant &p_value) {
	r_list.resize(p_value.size());
	r_table.clear();
	for (int i = 0; i < r_list.size(); i++) {
		int cpid = p_value.array_get(i).get_int();
		FAIL_INDEX(cpid, cp_list.size());
		T entry = r_list[i];
		entry.content_pack = cp_list[cpid].content_pack;
		r_list.set(i, entry);
	}
}

// The names of the floor or item index list, entered in its table. A value
// shorter than the list names the first entries only.
template <class T>
static void set_index_names(DVector<T> &r_list, Table<String, int> &r_table, const Variant &p_value) {
	for (int i = 0; i < r_list.size(); i++) {
		FAIL_INDEX(i, p_value.size());
		T entry = r_list[i];
		entry.name = p_value.array_get(i).get_string();
		r_list.set(i, entry);
		r_table.set(entry.name, i);
	}
}

// Whether a size read from a file is one a map can have, checked before
// anything changes: the checks of the map's and the floor's constructors,
// with their reports, on the truncated components.
static void check_map_size(double p_floors, double p_columns, double p_rows, bool &r_valid) {
	r_valid = false;
	FAIL_IF(p_floors <1 || p_floors>0xFF);
	FAIL_IF(p_columns<= 0);
	FAIL_IF(p_rows<= 0);
	FAIL_IF(p_columns > 0xFF);
	FAIL_IF(p_rows > 0xFF);
	r_valid = true;
}

// Whether a script path from a map file names a resource of the game.
static bool is_game_script_path(const String &p_path) {
	GlobalVars *vars = GlobalVars::get_singleton();
	FAIL_IF_V(!vars, false);
	return !vars->translate_content_path(p_path).empty();
}

void Map::set(String p_path, const Variant &p_value) {
	if (p_path == "size") {
		Vector3 size = p_value.get_vector3();
		if (!std::isfinite(size.x) || !std::isfinite(size.y) || !std::isfinite(size.z)) {
			char text[160];
			snprintf(text, sizeof(text), "map size (%g, %g, %g) is not finite: the map stays as it was", double(size.x), double(size.y), double(size.z));
			REPORT(text);
			return;
		}
		bool valid;
		check_map_size(std::trunc(size.y), std::trunc(size.x), std::trunc(size.z), valid);
		if (valid)
			set_map_size(int(size.y), int(size.x), int(size.z));
	} else if (p_path == "cp_index") {
		cp_table.clear();
		cp_list.resize(p_value.size());
		IAPI_DB *db = get_object_db();
		if (!db)
			return;
		FAIL_IF(!map_data);
		IAPI_Persist *persist = IAPI_Persist::get_singleton();
		for (int i = 0; i < cp_list.size(); i++) {
			CPIndex ci;
			ci.path = p_value.array_get(i).get_string();
			ObjID cpid = db->get_ID(ci.path);
			FAIL_IF(cpid == -1);
			ci.content_pack = persist->load(cpid);
			FAIL_IF_NULL(ci.content_pack);
			// A pack's script may have taken the map data away by now.
			FAIL_IF(!map_data);
			if (map_data->get_pack_index(ci.content_pack) == -1)
				ci.content_pack->call("load_map_data", List<Variant>());
			cp_list.set(i, ci);
			cp_table.set(ci.path, i);
		}
	} else if (p_path == "floor_cp_index") {
		set_index_packs(floor_list, floor_table, cp_list, p_value);
	} else if (p_path == "floor_name_index") {
		set_index_names(floor_list, floor_table, p_value);
	} else if (p_path == "item_cp_index") {
		set_index_packs(item_list, item_table, cp_list, p_value);
	} else if (p_path == "item_name_index") {
		set_index_names(item_list, item_table, p_value);
	} else if (begins_with(p_path, "floor/", 6)) {
		if (p_value.get_type() == Variant::NIL)
			return;
		int floor_num = text_after(p_path, 6).to_int();
		FAIL_INDEX(floor_num, get_floor_count());
		set_floor_data(p_value, floor_num);
	} else if (begins_with(p_path, "item/", 5)) {
		set_item_by_key(text_after(p_path, 5), p_value);
	} else if (p_path == "description") {
		description = p_value.get_string();
	} else if (p_path == "name") {
		name = p_value.get_string();
	} else if (p_path == "skybox") {
		IAPI_DB *db = get_object_db();
		if (!db)
			return;
		ObjID sbid = db->get_ID(p_value.get_string());
		FAIL_IF(sbid == -1);
		IRef<SceneNode> loaded = IAPI_Persist::get_singleton()->load(sbid);
		set_skybox(loaded);
	} else if (p_path == "song") {
		song = p_value.get_string();
	} else if (p_path == "gameplay_script") {
		String script_path = p_value.get_string();
		// A refused path loads nothing, and the script running goes: the
		// map ends up as a file naming no script would leave it.
		if (!script_path.empty() && !is_game_script_path(script_path))
			script_path = String();
		set_gameplay_script(script_path);
	} else if (!script_api.is_null()) {
		script_api->set(p_path, p_value);
	}
}

Variant Map::get(String p_path) {
	if (p_path == "size") {
		return Variant(Vector3(get_column_count(), floor_count, get_row_count()));
	} else if (p_path == "cp_index") {
		build_index();
		return string_array_of(cp_list, [](const CPIndex &p_entry) { return p_entry.path; });
	} else if (p_path == "floor_cp_index") {
		return cp_index_array_of(floor_list, cp_table, get_object_db());
	} else if (p_path == "floor_name_index") {
		return string_array_of(floor_list, [](const FloorIndex &p_entry) { return p_entry.name; });
	} else if (p_path == "item_cp_index") {
		return cp_index_array_of(item_list, cp_table, get_object_db());
	} else if (p_path == "item_name_index") {
		return string_array_of(item_list, [](const ItemIndex &p_entry) { return p_entry.name; });
	} else if (begins_with(p_path, "floor/", 6)) {
		int floor_num = text_after(p_path, 6).to_int();
		FAIL_INDEX_V(floor_num, floor_count, Variant());
		Variant runs;
		get_floor_data(floor_num, runs);
		return runs;
	} else if (begins_with(p_path, "item/", 5)) {
		return get_item_by_key(text_after(p_path, 5));
	} else if (p_path == "name") {
		return name;
	} else if (p_path == "description") {
		return description;
	} else if (p_path == "skybox") {
		// No skybox, or one the database does not hold: nil, which a map
		// file leaves out.
		String path = skybox.is_null() ? String() : get_db_path(skybox->get_ID());
		return path.empty() ? Variant() : Variant(path);
	} else if (p_path == "song") {
		return song;
	} else if (p_path == "gameplay_script") {
		return gameplay_script;
	}
	return script_api.is_null() ? Variant() : script_api->get(p_path);
}

void Map::get_property_list(List<PropertyInfo> *p_list) {
	p_list->push_back(PropertyInfo(Variant::VECTOR3, "size"));
	p_list->push_back(PropertyInfo(Variant::STRING_ARRAY, "cp_index"));
	p_list->push_back(PropertyInfo(Variant::INT_ARRAY, "floor_cp_index"));
	p_list->push_back(PropertyInfo(Variant::STRING_ARRAY, "floor_name_index"));
	p_list->push_back(PropertyInfo(Variant::INT_ARRAY, "item_cp_index"));
	p_list->push_back(PropertyInfo(Variant::STRING_ARRAY, "item_name_index"));
	for (int f = 0; f < floor_count; f++) {
		if (!floors[f]->is_empty())
			p_list->push_back(PropertyInfo(Variant::INT_ARRAY, "floor/" + String::num(f)));
	}
	Vector<ItemMapPosition> keys = item_map.get_keys();
	for (int i = 0; i < keys.size(); i++) {
		String path = "item/" + String::num(double(keys[i]));
		p_list->push_back(PropertyInfo(Variant::VARIANT_ARRAY, path));
		p_list->push_back(PropertyInfo(Variant::VARIANT_ARRAY, path + "/properties"));
	}
	p_list->push_back(PropertyInfo(Variant::STRING, "name"));
	p_list->push_back(PropertyInfo(Variant::STRING, "description"));
	p_list->push_back(PropertyInfo(Variant::STRING, "skybox"));
	p_list->push_back(PropertyInfo(Variant::STRING, "song"));
	p_list->push_back(PropertyInfo(Variant::STRING, "gameplay_script"));
	if (!script_api.is_null())
		script_api->get_property_list(p_list);
}

IAPI::PropertyHint Map::get_property_hint(String p_path) {
	return script_api.is_null() ? PropertyHint() : script_api->get_property_hint(p_path);
}

Variant Map::call(String p_method, const List<Variant> &p_params) {
	return script_api.is_null() ? Variant() : script_api->call(p_method, p_params);
}

void Map::get_method_list(List<MethodInfo> *p_list) {
	if (!script_api.is_null())
		script_api->get_method_list(p_list);
}

/* Items by key */

bool Map::is_item_key_inside(ItemMapPosition p_key) const {
	int floor, col, row;
	get_location(p_key, floor, col, row);
	FAIL_INDEX_V(floor, floor_count, false);
	FAIL_INDEX_V(col, get_column_count(), false);
	FAIL_INDEX_V(row, get_row_count(), false);
	return true;
}

// "item/<key>" or "item/<key>/<rest>": the key, and the rest after the
// second "/" ("" when there is none).
static ItemMapPosition split_item_path(const String &p_text, String &r_rest, bool &r_has_rest) {
	int slash = p_text.find("/");
	r_has_rest = slash != -1;
	r_rest = r_has_rest ? text_after(p_text, slash + 1) : String();
	return ItemMapPosition((r_has_rest ? p_text.left(slash) : p_text).to_int());
}

void Map::set_item_by_key(const String &p_key_text, const Variant &p_value) {
	String rest;
	bool has_rest;
	ItemMapPosition key = split_item_path(p_key_text, rest, has_rest);
	if (!is_item_key_inside(key))
		return;
	const Item *placed = item_map.find(key);
	if (has_rest) {
		if (!placed)
			REPORT("Condition ' it == item_map.end() ' failed.");
		else if (rest == "properties")
			set_item_properties(*placed, p_value);
		return;
	}
	// [item_list index, orientation]
	FAIL_IF(p_value.get_type() != Variant::VARIANT_ARRAY || p_value.size() < 2);
	int ilid = p_value.array_get(0).get_int();
	FAIL_IF_NULL(item_list[ilid].content_pack);
	ItemIndex index = item_list[ilid];
	List<Variant> params;
	params.push_back(Variant(index.name));
	int item_index = index.content_pack->call("get_item_index", params).get_int();
	FAIL_IF(item_index == -1);

	IAPI_DB *db = get_object_db();
	if (!db)
		return;
	IRef<MapItemScene> scene = pool_new(MapItemScene);
	// A scene the database cannot give is no item: nothing is placed.
	IAPIRef loaded = IAPI_Persist::get_singleton()->load(db->get_ID(index.name), scene);
	FAIL_IF_NULL(loaded);
	Item item;
	item.orientation = p_value.array_get(1).get_int();
	item.node = scene;
	item.content_pack = index.content_pack;
	item.points = index.content_pack->get("items/" + String::num(item_index) + "/points").get_int();
	int floor, col, row;
	get_location(key, floor, col, row);
	add_item(floor, col, row, item);
}

Variant Map::get_item_by_key(const String &p_key_text) {
	String rest;
	bool has_rest;
	ItemMapPosition key = split_item_path(p_key_text, rest, has_rest);
	if (!is_item_key_inside(key))
		return Variant();
	const Item *placed = item_map.find(key);
	if (!placed) {
		REPORT("Condition ' it == item_map.end() ' failed. returned: Variant()");
		return Variant();
	}
	if (has_rest)
		return rest == "properties" ? get_item_properties(*placed) : Variant();

	String path = placed->node.is_null() ? String() : get_db_path(placed->node->get_ID());
	Variant value(Variant::VARIANT_ARRAY, 2);
	value[0] = Variant(item_table.get(path));
	value[1] = Variant(placed->orientation);
	return value;
}

// The names an item's scene offers for editing: a STRING_ARRAY or a
// VARIANT_ARRAY of names, else none (nil).
static Variant get_editable_values(const IRef<MapItemScene> &p_node) {
	if (p_node.is_null())
		return Variant();
	Variant names = p_node->get("editable_values");
	if (names.get_type() != Variant::STRING_ARRAY && names.get_type() != Variant::VARIANT_ARRAY)
		return Variant();
	return names;
}

Variant Map::get_item_properties(const Item &p_item) {
	// Held, and p_item not read again: the item's script answers these gets
	// and may take the item off the map (or clear it), which frees the entry
	// p_item refers to.
	IRef<MapItemScene> node = p_item.node;
	Variant names = get_editable_values(node);
	int count = names.size();
	if (count == 0)
		return Variant();
	Variant value(Variant::VARIANT_ARRAY, 2 * count);
	for (int i = 0; i < count; i++) {
		Variant name = names.array_get(i);
		value[2 * i] = name;
		value[2 * i + 1] = node->get(name.get_string());
	}
	return value;
}

void Map::set_item_properties(const Item &p_item, const Variant &p_value) {
	// Held: a property's handler may take the item off the map.
	IRef<MapItemScene> node = p_item.node;
	Variant names = get_editable_values(node);
	Table<String, bool> editable;
	for (int i = 0; i < names.size(); i++)
		editable.set(names.array_get(i).get_string(), true);
	for (int i = 0; i + 1 < p_value.size(); i += 2) {
		String property = p_value.array_get(i).get_string();
		if (!editable.has(property)) {
			String::Shared text = property.utf8();
			char message[256];
			snprintf(message, sizeof(message), "map file sets item property \"%s\", which the item does not list in its editable_values: skipped", text.get_data() ? text.get_data() : "");
			REPORT(message);
			continue;
		}
		node->set(property, p_value.array_get(i + 1));
	}
}

/* The gameplay script */

void Map::set_gameplay_script(String p_script) {
	unload_gameplay_script();
	if (p_script.empty())
		return;
	IAPI_Persist *persist = IAPI_Persist::get_singleton();
	FAIL_IF(!persist);
	script = persist->instance_type("ScriptLua");
	FAIL_IF_NULL(script);
	FAIL_IF(script->load(p_script) != OK);
	script_api = script->instance(self_ref());
	FAIL_IF_NULL(script_api);
	script_api->construct();
	gameplay_script = p_script;
}

IRef<IAPI> Map::get_game_iapi() const {
	return script_api;
}

} // namespace Corvelle
