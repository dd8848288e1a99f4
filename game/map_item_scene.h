// MapItemScene: the scene of one item placed on a map, a SceneNode with the
// item's node tree below it. The map attaches it under its item parent,
// gives it the cell's transform and tells it its map and cell (set_map,
// set_position).
//
// The item keeps two lists drawn from its own subtree: its visual nodes and
// its collision nodes. Through them it shows or hides the whole item, tints
// it with an extra material, and switches its collision nodes' teleport
// behaviour. The lists are gathered when the item is placed, and again on
// configure and scene-entry events while its map is in edit mode, so nodes
// added to the item later are not in them until then.
//
// In edit mode the item takes the look the editor wants for its floor,
// relative to the map's active level:
//   on the active level            shown with current_floor_material
//   below, within floors_below     shown with material_floor_below
//   above, within floors_above     shown with material_floor_above
//   farther away                   hidden
// The map calls "edit_mode_changed" on every item when its edit state
// changes. The look is recomputed only when the floor's offset from the
// active level or a visible count changed; leaving edit mode restores the
// plain look and forgets the last one, so entering edit mode always applies
// a look.
//
// Calls answered through the layer's call notification:
//   "set_nodes_state" (visible [, material])
//   "edit_mode_changed" (anything)
#pragma once

#include "render/material.h"
#include "scene/nodes/scene_node.h"
#include "types/vector.h"

namespace Corvelle {

class Map;

class MapItemScene : public SceneNode {
	WeakRef<Map> map; // weak: an item does not keep its map alive
	int floor = -1; // -1 while the item is not placed
	int column = -1;
	int row = -1;
	int orientation = 0; // quarter turns about +y, as the map stored it
	Vector<WeakRef<Node>> visual_nodes; // VisualNodes of the subtree, depth first
	Vector<WeakRef<Node>> collision_nodes; // CollisionNodes of the subtree, depth first
	// The edit look last applied: floor - active level, and the map's two
	// visible counts (-1 before any).
	Sint64 last_level_offset = 0; // 64 bits: a script's level may lie anywhere in an int
	int last_floors_above = -1;
	int last_floors_below = -1;
	bool edit_look = false; // an edit-mode look is applied

	void gather_nodes();
	void update_edit_look();
	void _call(const String &p_method, const List<Variant> &p_params, Variant &r_result);
	void _event(EventType p_event);

public:
	static String get_type_static();
	String get_type() const override;
	bool is_type(const String &p_type) const override;

	void set_map(IRef<Map> p_map);
	// Null once the map is gone.
	IRef<Map> get_map() const;
	// Stores the cell; a placed item (p_floor >= 0) gathers its lists.
	void set_position(int p_floor, int p_column, int p_row, int p_orientation);
	// (column, floor, row).
	Vector3 get_position() const;
	int get_orientation() const { return orientation; }

	// Every listed visual node shows or hides, with p_material as its extra
	// material (a null one clears it). A listed node that went reports and
	// ends the walk: the nodes after it keep their state.
	void set_nodes_state(bool p_visible, IRef<Material> p_material = IRef<Material>());
	// Every listed collision node's "teleports"; a node that went ends the
	// walk likewise.
	void set_teleport_mode(bool p_teleports);

	MapItemScene();
	~MapItemScene() override;
};

} // namespace Corvelle
