#include "game/map.h"

#include "game/map_data.h"
#include "game/map_item_scene.h"
#include "scene/main/scene_main_loop.h"
#include "scene/nodes/node.h"
#include "types/math/math_funcs.h"

#include <cmath>
#include <cstdio>

namespace Corvelle {

String Map::get_type_static() {
	return "Corvelle::Map";
}

String Map::get_type() const {
	return get_type_static();
}

bool Map::is_type(const String &p_type) const {
	return p_type == get_type_static() || IAPI::is_type(p_type);
}

String Map::get_name() const {
	return "Map";
}

IRef<Map> Map::self_ref() {
	return WeakRef<Map>(this).get();
}

void Map::free_floors() {
	if (!floors)
		return;
	for (int i = 0; i < floor_count; i++) {
		if (floors[i])
			pool_delete(floors[i]);
	}
	pool_delete_array(floors);
	floors = nullptr;
	floor_count = 0;
}

void Map::set_map_size(int p_floors, int p_columns, int p_rows) {
	// The floors a map may have, as at construction; checked before the
	// old floors go, so a refused size leaves the map as it was.
	FAIL_IF(p_floors<0 || p_floors>0xFF);
	free_floors();
	if (p_floors > 0) {
		floors = pool_new_array(Floor *, p_floors);
		if (floors) {
			for (int i = 0; i < p_floors; i++)
				floors[i] = nullptr;
			// A floor the pool refuses ends the map there: every floor
			// below floor_count exists.
			for (; floor_count < p_floors; floor_count++) {
				floors[floor_count] = pool_new(Floor(p_columns, p_rows));
				if (!floors[floor_count])
					break;
				floors[floor_count]->set_map_part(true);
			}
		}
	}
	bundles.resize(0);
}

Floor *Map::get_floor(int p_floor) const {
	FAIL_INDEX_V(p_floor, floor_count, nullptr);
	return floors[p_floor];
}

int Map::get_column_count() const {
	FAIL_IF_V(floor_count<=0, 0);
	return floors[0]->get_column_count();
}

int Map::get_row_count() const {
	FAIL_IF_V(floor_count<=0, 0);
	return floors[0]->get_row_count();
}

Cell Map::get_cell(int p_floor, int p_col, int p_row) const {
	if (p_floor < 0 || p_floor >= floor_count)
		return Cell();
	const Floor *floor = floors[p_floor];
	if (p_col < 0 || p_col >= floor->get_column_count() || p_row < 0 || p_row >= floor->get_row_count())
		return Cell();
	return floor->get_cell(p_col, p_row);
}

void Map::get_location(ItemMapPosition p_key, int &r_floor, int &r_col, int &r_row) {
	ItemMap::get_location(p_key, r_floor, r_col, r_row);
}

ItemMapPosition Map::make_location(int p_floor, int p_col, int p_row) {
	return ItemMap::make_key(p_floor, p_col, p_row);
}

void Map::add_item(int p_floor, int p_col, int p_row, const Item &p_item, const Variant &p_param_names, const Variant &p_param_values) {
	// An item outside the floors would stand on no cell, and the map file
	// would keep a key that loading refuses. Inside them every position fits
	// its key's 8 bits.
	FAIL_INDEX(p_floor, floor_count);
	FAIL_INDEX(p_col, get_column_count());
	FAIL_INDEX(p_row, get_row_count());
	// A copy: p_item may be the very item the removal below lets go.
	Item item = p_item;
	ItemMapPosition key = make_location(p_floor, p_col, p_row);
	if (item_map.has(key))
		remove_item(p_floor, p_col, p_row);
	if (item.node.is_null()) {
		REPORT("Condition ' !p_item.node ' failed.");
		return;
	}

	MapItemScene *node = item.node.ptr();
	// Without an item parent the handle reports, and the item is placed
	// and counted all the same, only not attached.
	Node *parent = item_parent.ptr();
	if (parent)
		parent->add_child(IRef<Node>(item.node));
	node->set_map(self_ref());

	item_map.set(key, item);
	edit.total_used_points += item.points;

	node->set_local_matrix(get_position_for_item(p_floor, p_col, p_row, item.orientation));
	node->set_position(p_floor, p_col, p_row, item.orientation);

	Variant::Type names_type = p_param_names.get_type();
	if (names_type != Variant::STRING_ARRAY && names_type != Variant::VARIANT_ARRAY)
		return;
	FAIL_IF(p_param_values.get_type() != Variant::VARIANT_ARRAY);
	FAIL_IF(p_param_values.size() != p_param_names.size());
	for (int i = 0; i < p_param_names.size(); i++)
		node->set(p_param_names.array_get(i).get_string(), p_param_values.array_get(i));
}

void Map::remove_item(int p_floor, int p_col, int p_row) {
	FAIL_IF(!ItemMap::is_key_position(p_floor, p_col, p_row));
	ItemMapPosition key = make_location(p_floor, p_col, p_row);
	const Item *found = item_map.find(key);
	if (!found)
		return;
	// The node's handlers may change the map: work on a copy, and erase
	// the entry only while it still holds this item.
	Item item = *found;
	edit.total_used_points -= item.points;
	IRef<Node> node = item.node;
	if (!node.is_null()) {
		node->set("script", Variant(String("")));
		IRef<Node> parent = node->get_parent();
		if (!parent.is_null())
			parent->remove_child(node);
	}
	found = item_map.find(key);
	if (found && found->node.get_shared() == item.node.get_shared())
		item_map.erase(key);
}

bool Map::has_item(int p_floor, int p_col, int p_row) const {
	// A question, answered without a report: nothing stands outside.
	return ItemMap::is_key_position(p_floor, p_col, p_row) && item_map.has(make_location(p_floor, p_col, p_row));
}

Item Map::get_item(int p_floor, int p_col, int p_row) const {
	FAIL_IF_V(!ItemMap::is_key_position(p_floor, p_col, p_row), Item());
	const Item *found = item_map.find(make_location(p_floor, p_col, p_row));
	return found ? *found : Item();
}

bool Map::find_item_key(int p_id, ItemMapPosition &r_key) const {
	Vector<ItemMapPosition> keys = item_map.get_keys();
	for (int i = 0; i < keys.size(); i++) {
		const Item *item = item_map.find(keys[i]);
		// An item without a node reports through its handle and is passed over.
		const MapItemScene *node = item->node.ptr();
		if (!node)
			continue;
		if (node->get_ID() == p_id) {
			r_key = keys[i];
			return true;
		}
	}
	return false;
}

void Map::find_item_type(int p_id, int &r_floor, int &r_col, int &r_row) const {
	r_floor = -1;
	r_col = -1;
	r_row = -1;
	FAIL_IF(p_id == -1);
	ItemMapPosition key;
	if (find_item_key(p_id, key))
		get_location(key, r_floor, r_col, r_row);
}

Vector3 Map::find_item_pos(int p_id) const {
	int floor, col, row;
	find_item_type(p_id, floor, col, row);
	if (floor == -1)
		return Vector3();
	IRef<Node> node = get_item(floor, col, row).node;
	return node.is_null() ? Vector3() : node->get_global_matrix().get_translation();
}

Matrix4 Map::get_position_for_item(int p_floor, int p_col, int p_row, int p_orientation) const {
	Matrix4 matrix;
	matrix.set_translation(Vector3(cell_size * (p_col + 0.5f), floor_height * p_floor, cell_size * (p_row + 0.5f)));
	matrix.rotate_y(real_t(p_orientation * Math_PI / 2));
	return matrix;
}

void Map::set_edit_mode(bool p_edit_mode) {
	edit.edit_mode = p_edit_mode;
	notify_edit_mode();
}

void Map::edit_set_current_cell(int p_floor, int p_col, int p_row, int p_cursor_width, int p_cursor_height) {
	edit.current_floor = p_floor;
	edit.current_col = p_col;
	edit.current_row = p_row;
	edit.cursor_width = p_cursor_width;
	edit.cursor_height = p_cursor_height;
}

void Map::edit_set_floor_materials(IRef<Material> p_below, IRef<Material> p_above) {
	edit.material_floor_below = p_below;
	edit.material_floor_above = p_above;
}

void Map::edit_set_active_level(int p_level) {
	edit.active_level = p_level;
	notify_edit_mode();
}

void Map::edit_set_floors_visible(int p_below, int p_above) {
	edit.floors_below_count = p_below;
	edit.floors_above_count = p_above;
	notify_edit_mode();
}

void Map::edit_set_selection(int p_floor, int p_start_col, int p_start_row, int p_end_col, int p_end_row) {
	edit.selection_floor = p_floor;
	edit.selection_start_col = p_start_col;
	edit.selection_start_row = p_start_row;
	edit.selection_end_col = p_end_col;
	edit.selection_end_row = p_end_row;
}

void Map::notify_edit_mode() {
	if (item_parent.is_null())
		return;
	// The items' handlers may place and remove items: walk the keys as
	// they were and look each up again.
	Vector<ItemMapPosition> keys = item_map.get_keys();
	const List<Variant> no_params;
	for (int i = 0; i < keys.size(); i++) {
		const Item *item = item_map.find(keys[i]);
		if (!item)
			continue;
		IRef<IAPI> node = item->node;
		if (!node.is_null())
			node->call("edit_mode_changed", no_params);
	}
}

void Map::set_skybox(IRef<SceneNode> p_skybox) {
	if (!skybox.is_null()) {
		IRef<Node> old = skybox;
		IRef<Node> parent = old->get_parent();
		if (!parent.is_null())
			parent->remove_child(old);
	}
	skybox = p_skybox;
	if (skybox.is_null())
		return;
	SceneMainLoop *loop = SceneMainLoop::get_singleton();
	FAIL_IF(!loop);
	IRef<Node> root = loop->get_scene_tree();
	FAIL_IF(root.is_null());
	root->add_child(IRef<Node>(skybox));
}

void Map::unload_gameplay_script() {
	if (!script_api.is_null())
		script_api->call("unload", List<Variant>());
	script = IRef<Script>();
	script_api = IRef<ScriptInstance>();
	gameplay_script = "";
}

void Map::clear() {
	unload_gameplay_script();
	for (int i = 0; i < floor_count; i++)
		floors[i]->clear();
	item_map.clear();
	if (!item_parent.is_null()) {
		// Every child goes, items or not, the last first.
		IRef<Node> parent = item_parent;
		for (int i = parent->get_child_count() - 1; i >= 0; i--) {
			IRef<Node> child = parent->get_child_by_index(i);
			if (child.is_null())
				continue;
			parent->remove_child(child);
			child->set("script", Variant());
		}
	}
	id = -1;
	edit.total_used_points = 0;
	description = "";
	name = "";
	song = "";
	bundles.resize(0);
}

// A floor height or cell size the map can be built on: a number above 0.
// Every position, box and cull of the map is a multiple of both, so another
// value would put items at NaN and make a shown map report its floors every
// frame; it is refused here, once, and the default taken instead.
static float checked_map_unit(float p_value, const char *p_what, float p_default) {
	if (std::isfinite(p_value) && p_value > 0)
		return p_value;
	char text[128];
	snprintf(text, sizeof(text), "map %s %g refused, not a number above 0: %g taken instead", p_what, double(p_value), double(p_default));
	REPORT(text);
	return p_default;
}

Map::Map(float p_floor_height, float p_cell_size, int p_floors, int p_columns, int p_rows) :
		floor_height(checked_map_unit(p_floor_height, "floor height", DEFAULT_FLOOR_HEIGHT)),
		cell_size(checked_map_unit(p_cell_size, "cell size", DEFAULT_CELL_SIZE)),
		map_data(MapData::get_singleton()) {
	FAIL_IF(p_floors <1 || p_floors>0xFF);
	set_map_size(p_floors, p_columns, p_rows);
}

void Map::set_map_data(MapData *p_map_data) {
	map_data = p_map_data;
}

Map::~Map() {
	free_floors();
}

} // namespace Corvelle
