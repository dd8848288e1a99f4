/*
 * Keeps weak lists of the visual and collision nodes below an item and pushes state onto them
 * through the generic property setter. Placing the item fills the lists; until then both setters
 * walk nothing. A change of edit state arrives as a named call through the signal hooked up in the
 * constructor, is reduced to a floor offset and two counts, and reaches the nodes only if one of
 * those moved.
 */
#include "game/map_item_scene.h"

#include "game/map.h"

namespace Corvelle {

String MapItemScene::get_type_static() {
	return "Corvelle::MapItemScene";
}

String MapItemScene::get_type() const {
	return get_type_static();
}

bool MapItemScene::is_type(const String &p_type) const {
	return p_type == get_type_static() || SceneNode::is_type(p_type);
}

void MapItemScene::set_map(IRef<Map> p_map) {
	map = p_map.is_null() ? WeakRef<Map>() : WeakRef<Map>(p_map);
}

IRef<Map> MapItemScene::get_map() const {
	return map.get();
}

void MapItemScene::set_position(int p_floor, int p_column, int p_row, int p_orientation) {
	floor = p_floor;
	column = p_column;
	row = p_row;
	orientation = p_orientation;
	// A negative floor stores the cell but leaves the lists as they were.
	if (p_floor >= 0)
		gather_nodes();
}

Vector3 MapItemScene::get_position() const {
	return Vector3(real_t(column), real_t(floor), real_t(row));
}

// The nodes below p_root (not p_root itself) that answer p_type, depth
// first, each before its children, children in order. The walk keeps its
// own stack, so a deep stored scene cannot exhaust the call stack.
static Vector<WeakRef<Node>> nodes_of_type(Node *p_root, const String &p_type) {
	Vector<WeakRef<Node>> found;
	Vector<IRef<Node>> pending; // the next node to visit is the last
	// Children go on in reverse because the walk takes from the end. With children A (holding A1)
	// and B, pending is B, A; A is visited, A1 goes on top, and the result is A, A1, B.
	for (int i = p_root->get_child_count() - 1; i >= 0; i--)
		pending.push_back(p_root->get_child_by_index(i));
	while (pending.size()) {
		IRef<Node> node = pending[pending.size() - 1];
		pending.resize(pending.size() - 1);
		if (node.is_null())
			continue;
		if (node->is_type(p_type))
			found.push_back(WeakRef<Node>(node));
		// Runs for nodes of other types too, so a match nested under a non-matching node is still
		// found.
		for (int i = node->get_child_count() - 1; i >= 0; i--)
			pending.push_back(node->get_child_by_index(i));
	}
	return found;
}

void MapItemScene::gather_nodes() {
	visual_nodes = nodes_of_type(this, "VisualNode");
	collision_nodes = nodes_of_type(this, "CollisionNode");
}

// The listed node while it lives and still answers p_type, else null.
static Node *listed_node(const WeakRef<Node> &p_entry, const char *p_type) {
	Node *node = p_entry.ptr();
	return node && node->is_type(p_type) ? node : nullptr;
}

void MapItemScene::set_nodes_state(bool p_visible, IRef<Material> p_material) {
	// A copy: a node's handlers may gather the lists again meanwhile.
	Vector<WeakRef<Node>> nodes = visual_nodes;
	Variant material = IObjRef(p_material);
	for (int i = 0; i < nodes.size(); i++) {
		Node *vis = listed_node(nodes[i], "VisualNode");
		FAIL_IF(!vis);
		// A strong handle for both sets: a handler run by the first could otherwise free the node
		// before the second.
		IRef<Node> keep = nodes[i].get();
		vis->set("visible", p_visible);
		vis->set("extra_material", material);
	}
}

void MapItemScene::set_teleport_mode(bool p_teleports) {
	Vector<WeakRef<Node>> nodes = collision_nodes;
	for (int i = 0; i < nodes.size(); i++) {
		Node *col = listed_node(nodes[i], "CollisionNode");
		FAIL_IF(!col);
		IRef<Node> keep = nodes[i].get();
		col->set("teleports", p_teleports);
	}
}

void MapItemScene::update_edit_look() {
	IRef<Map> owner_map = map.get();
	if (owner_map.is_null())
		return;
	const Map::Edit &edit = owner_map->get_edit_data();
	if (!edit.edit_mode) {
		// Without an applied look nothing is touched, so a call outside edit mode leaves
		// visibility and material set by others alone.
		if (edit_look) {
			edit_look = false;
			set_nodes_state(true);
		}
		// Forget the last look, so the next edit mode applies one again.
		last_level_offset = 0;
		// With -1 stored, the comparison below fails for every non-negative count, even when the
		// offset is 0 again.
		last_floors_above = -1;
		last_floors_below = -1;
		return;
	}
	edit_look = true;
	const Sint64 offset = Sint64(floor) - edit.active_level;
	if (offset == last_level_offset && edit.floors_above_count == last_floors_above && edit.floors_below_count == last_floors_below)
		return;
	last_level_offset = offset;
	last_floors_above = edit.floors_above_count;
	last_floors_below = edit.floors_below_count;

	// With active level 3 and floors_below_count 2, floor 1 has offset -2 and is shown, while
	// floor 0 has -3 and is hidden.
	if (offset == 0)
		set_nodes_state(true, edit.current_floor_material);
	else if (offset < 0 && offset >= -Sint64(edit.floors_below_count))
		set_nodes_state(true, edit.material_floor_below);
	else if (offset > 0 && offset <= edit.floors_above_count)
		set_nodes_state(true, edit.material_floor_above);
	else
		set_nodes_state(false);
}

void MapItemScene::_call(const String &p_method, const List<Variant> &p_params, Variant &r_result) {
	// An omitted material stays null, which clears the nodes' extra one. r_result is never
	// written, and unknown method names are ignored without a report.
	if (p_method == "set_nodes_state") {
		FAIL_IF(p_params.size() < 1);
		IRef<Material> material;
		if (p_params.size() > 1)
			material = p_params[1].get_IOBJ();
		set_nodes_state(p_params[0].get_bool(), material);
	} else if (p_method == "edit_mode_changed") {
		update_edit_look();
	}
}

void MapItemScene::_event(EventType p_event) {
	if (p_event != EVENT_CONFIGURE && p_event != EVENT_ENTER_SCENE)
		return;
	IRef<Map> owner_map = map.get();
	if (owner_map.is_null() || floor == -1 || !owner_map->is_edit_mode())
		return;
	gather_nodes();
}

MapItemScene::MapItemScene() {
	call_signal.connect(Method3<const String &, const List<Variant> &, Variant &>(this, &MapItemScene::_call));
	event_signal.connect(Method1<EventType>(this, &MapItemScene::_event));
}

MapItemScene::~MapItemScene() {
	event_signal.disconnect_target(this);
	visual_nodes.resize(0);
	collision_nodes.resize(0);
	map = WeakRef<Map>();
}

} // namespace Corvelle
