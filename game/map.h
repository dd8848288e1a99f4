// Map: a game level. A stack of floors, each a grid of columns x rows of
// cells (map_floor.h) whose floor themes are slots of MapData's floor-model
// table; items (scenes taken from content packs) standing on cell
// positions; the editor state; a skybox, a song, a name and a description;
// and an optional gameplay script.
//
// Map-local space: x along the columns, y along the floors (up), z along the
// rows. A cell's origin is
//   (cell_size * (column + 0.5), floor_height * floor, cell_size * (row + 0.5))
// and an item turns by orientation quarter turns about +y.
//
// Items: a placed item's node hangs under the item parent, knows this map
// and its cell, and carries the cell's transform. Items are placed only
// inside the floors; each of floor, column and row enters the item key by
// its low 8 bits. A resize keeps the items, inside the new size or not.
//
// Ownership: the map owns its floors and rows; item nodes, the skybox,
// materials, textures, content packs and scripts are shared through handles.
// Destroying a map releases them without detaching anything from its parent.
//
// Render blocks (map_bundles.cpp): the cells grouped into cubes of
// BUNDLE_SIZE cells a side, each baked into one coarse mesh for distant
// drawing. Only generate_bundles builds them: cell edits leave the blocks as
// they were until the next call.
//
// The property list, the map file and the gameplay script: map_properties.cpp
// and map_file.cpp.
//
// The virtual slots keep their order after IAPI's (scripts derive from the
// class): get_name.
#pragma once

#include "game/item_map.h"
#include "game/map_floor.h"
#include "lua/script.h"
#include "render/material.h"
#include "render/mesh.h"
#include "render/texture.h"
#include "types/gone_notice.h"
#include "types/math/rect3.h"

class IAPI_DB;
class Node;
class SceneNode;

namespace Corvelle {

class MapData;

class Map : public IAPI {
public:
	enum {
		DEFAULT_FLOORS = 100,
		DEFAULT_FLOOR_HEIGHT = 2,
		DEFAULT_CELL_SIZE = 2,
		BUNDLE_SIZE = 8, // cells per side of a render block
	};

	// The editor state, read by scripts and by the map's drawing.
	struct Edit {
		bool edit_mode = false;
		int current_floor = -1;
		int current_row = -1;
		int current_col = -1;
		int active_level = 0; // the floor being edited
		int floors_below_count = 30; // floors shown below and above the active level
		int floors_above_count = 30;
		int cursor_width = 0;
		int cursor_height = 0;
		Color grid_color;
		Color cursor_color;
		Color selection_color;
		int selection_floor = 0;
		int selection_start_col = 0;
		int selection_start_row = 0;
		int selection_end_col = 0;
		int selection_end_row = 0;
		IRef<Material> material_floor_below;
		IRef<Material> material_floor_above;
		IRef<Material> current_floor_material;
		IRef<Material> current_cell_material;
		IRef<Material> grid_material;
		IRef<Texture> grid_texture;
		bool grid_visible = true;
		IRef<Material> cursor_material;
		int total_used_points = 0; // the points of the placed items
	};

	// One render block: a cube of BUNDLE_SIZE cells a side drawn as one mesh.
	struct BundleBlock {
		IRef<Mesh> mesh; // empty for a block without visible geometry
		int last_pass = 0; // the last render pass that drew the block
		Rect3 aabb; // of the mesh, in map-local space
	};

	// The index tables a map file stores its content packs, floor models
	// and items by (object-database paths).
	struct CPIndex {
		String path; // of the content pack
		IRef<IAPI> content_pack;
	};
	struct FloorIndex {
		IRef<IAPI> content_pack;
		String name; // the path of the floor model's scene
	};
	struct ItemIndex {
		IRef<IAPI> content_pack;
		String name; // the path of the item's scene
	};

private:
	int floor_count = 0;
	Floor **floors = nullptr; // floor_count owned floors, all of one size; null when none
	float floor_height; // world units per floor
	float cell_size; // world units per cell side
	ItemMap item_map;
	DVector<BundleBlock> bundles;
	int id = -1; // the map's number in the map service; not a property
	String description;
	String name;
	Edit edit;
	IRef<Node> item_parent; // where item nodes hang; null until set
	IRef<Script> script; // the gameplay script
	IRef<ScriptInstance> script_api; // its instance for this map
	String gameplay_script; // the script's path
	GoneWatch<MapData> map_data; // not owned; null once it went, which every use reports
	Table<String, int> item_table;
	DVector<ItemIndex> item_list;
	Table<String, int> cp_table;
	DVector<CPIndex> cp_list;
	Table<String, int> floor_table;
	DVector<FloorIndex> floor_list;
	IRef<SceneNode> skybox;
	String song; // only stored

	void free_floors();
	// The running gameplay script hears "unload" and is dropped.
	void unload_gameplay_script();
	// The key of the first item, in key order, whose node's object id is
	// p_id; false when there is none.
	bool find_item_key(int p_id, ItemMapPosition &r_key) const;
	// A handle on this map while handles hold it, else null: it is never
	// made by registering the map.
	IRef<Map> self_ref();

	// The vertex count of the block whose first cell is (p_floor, p_row,
	// p_column), or of one cell. With arrays (3, 2 and 3 values a vertex)
	// the vertices are written from vertex p_base on; with null arrays they
	// are only counted.
	int generate_bundle_block(int p_column, int p_floor, int p_row, int p_base, double *r_vertices, double *r_uvs, double *r_normals) const;
	int generate_bundle_cell(int p_column, int p_floor, int p_row, const Cell &p_cell, int p_base, double *r_vertices, double *r_uvs, double *r_normals) const;

	// The object database of the registry, where map files find content
	// packs and scenes by path; null (reported) without one.
	static IAPI_DB *get_object_db();
	// The database path of a stored object; "" without a database.
	static String get_db_path(ObjID p_id);

	// The map file's side (map_file.cpp): the three index tables rebuilt
	// from the map's cells and items, and the cells as runs of packed ints.
	void build_index();
	// The object-database path of floor model p_theme's scene, with its
	// pack; "" (reported) when a link of the chain is missing.
	String get_floor_model_path(int p_theme, IRef<IAPI> &r_pack) const;
	// The floor_list index of floor model p_theme; 0 when its path is not
	// in floor_table (the table's report).
	int get_floor_list_index(int p_theme) const;
	// The runs of floor p_floor: row, count, the packed cells (orientation
	// | flags << 2 | floor_list index << 8 | col << 24), for each row that
	// holds cells; nil for a floor without cells.
	void get_floor_data(int p_floor, Variant &r_value) const;
	void set_floor_data(const Variant &p_value, int floor_num);
	// Fills r_cell from a packed cell; a floor_list index or pack it cannot
	// resolve leaves r_cell untouched (reported).
	void decode_cell(Uint32 p_packed, Cell &r_cell) const;

	// deserialize, with p_source ("map file \"<path>\"", say) naming the
	// stream in the report of a refused list.
	Error load_property_list(Deserializer *p_deserializer, const String &p_source, bool p_clear_first = false);

	// The property list's side (map_properties.cpp).
	void set_item_by_key(const String &p_key_text, const Variant &p_value);
	Variant get_item_by_key(const String &p_key_text);
	// Whether an item key read from a file lies inside the map (reported
	// when not).
	bool is_item_key_inside(ItemMapPosition p_key) const;
	void set_item_properties(const Item &p_item, const Variant &p_value);
	Variant get_item_properties(const Item &p_item);

public:
	IRef<Material> bundle_material; // shared by every block surface

	static String get_type_static();
	String get_type() const override;
	bool is_type(const String &p_type) const override;

	// The property list, in the order map files keep it: "size", the five
	// index lists, "floor/<n>" for each floor with cells, "item/<key>" and
	// "item/<key>/properties" for each item in key order, "name",
	// "description", "skybox", "song", "gameplay_script", then the gameplay
	// script's own properties. get of "cp_index" rebuilds the index tables
	// that the later entries read. Paths the map does not know go to the
	// gameplay script.
	void set(String p_path, const Variant &p_value) override;
	Variant get(String p_path) override;
	void get_property_list(List<PropertyInfo> *p_list) override;
	// The gameplay script's answers; the defaults without one.
	PropertyHint get_property_hint(String p_path) override;
	Variant call(String p_method, const List<Variant> &p_params) override;
	void get_method_list(List<MethodInfo> *p_list) override;
	virtual String get_name() const;

	// Writes the property list to p_path: the map file, written beside it
	// and put in its place only when whole. The open error, or
	// ERR_FILE_CANT_WRITE (reported) when the disk refused bytes; an earlier
	// file at p_path is then left as it was.
	Error serialize_to_file(String p_path);
	// Reads the whole property list first, then hands each pair to set, in
	// stream order. The map is not cleared first: what the stream does not
	// name stays. A list that does not read to its end (cut short, a value
	// that cannot be read, a text that is not UTF-8) is refused with a
	// report, ERR_FILE_CORRUPT, and the map is left exactly as it was: a
	// half-applied load would be saved over the good file.
	Error deserialize(Deserializer *p_deserializer) override;
	// As deserialize, from the map file at p_path; the report names it.
	Error load_from_file(String p_path);
	// As deserialize, but the map is cleared before the list is applied, so
	// it ends holding what the list names and nothing else: a cached map
	// loaded in place of the current one. A refused list leaves the map
	// exactly as it was, uncleared.
	Error replace_from(Deserializer *p_deserializer, const String &p_source);

	// The running gameplay script hears "unload" and goes; then p_script,
	// unless empty, is loaded as a "ScriptLua", instanced for this map and
	// constructed. The property "gameplay_script" takes only paths of the
	// game's resources; this call, for the game's own scripts, any path.
	void set_gameplay_script(String p_script);
	// The gameplay script's instance; null when none runs.
	IRef<IAPI> get_game_iapi() const;

	// Recreates the floors empty: p_floors floors of p_columns x p_rows
	// (none for p_floors of 0). A floor count below 0 or above 255 is
	// refused with a report, the map left as it was; a column or row count
	// outside 1 to 255 is each floor's to report, which is then left with 0
	// columns and 0 rows. Items, the editor state and the index tables stay;
	// the render blocks go.
	void set_map_size(int p_floors, int p_columns, int p_rows);
	int get_floor_count() const { return floor_count; }
	// Null (reported) outside the floors.
	Floor *get_floor(int p_floor) const;
	// Those of floor 0; 0 (reported) without floors.
	int get_column_count() const;
	int get_row_count() const;
	float get_floor_height() const { return floor_height; }
	float get_cell_size() const { return cell_size; }
	// A copy of the cell; the default cell, silently, outside the map.
	Cell get_cell(int p_floor, int p_col, int p_row) const;
	static void get_location(ItemMapPosition p_key, int &r_floor, int &r_col, int &r_row);
	static ItemMapPosition make_location(int p_floor, int p_col, int p_row);

	// Places p_item (which must have a node) at the position, removing what
	// stood there first, and sets each property of p_param_names on the
	// node to the value of the same index in p_param_values (a
	// VARIANT_ARRAY of the same size). Names of any other type than
	// STRING_ARRAY or VARIANT_ARRAY mean no parameters. A position outside
	// the floors is refused with a report: nothing is placed or removed.
	void add_item(int p_floor, int p_col, int p_row, const Item &p_item, const Variant &p_param_names = Variant(), const Variant &p_param_values = Variant());
	void remove_item(int p_floor, int p_col, int p_row);
	bool has_item(int p_floor, int p_col, int p_row) const;
	// A copy; the default item when none stands there.
	Item get_item(int p_floor, int p_col, int p_row) const;
	const ItemMap &get_item_map() const { return item_map; }
	// The position of the first item, in key order, whose node's object id
	// is p_id; -1 in all three when there is none.
	void find_item_type(int p_id, int &r_floor, int &r_col, int &r_row) const;
	// The origin of that item's global transform; (0, 0, 0) when none.
	Vector3 find_item_pos(int p_id) const;
	// The cell's transform: its origin, turned p_orientation quarter turns.
	Matrix4 get_position_for_item(int p_floor, int p_col, int p_row, int p_orientation) const;
	void set_item_parent(IRef<Node> p_parent) { item_parent = p_parent; }
	IRef<Node> get_item_parent() const { return item_parent; }

	void set_edit_mode(bool p_edit_mode);
	bool is_edit_mode() const { return edit.edit_mode; }
	void edit_set_current_cell(int p_floor, int p_col, int p_row, int p_cursor_width, int p_cursor_height);
	void edit_set_grid_color(const Color &p_color) { edit.grid_color = p_color; }
	void edit_set_cursor_color(const Color &p_color) { edit.cursor_color = p_color; }
	void edit_set_selection_color(const Color &p_color) { edit.selection_color = p_color; }
	void edit_set_floor_materials(IRef<Material> p_below, IRef<Material> p_above);
	void edit_set_active_level(int p_level);
	void edit_set_floors_visible(int p_below, int p_above);
	void edit_set_selection(int p_floor, int p_start_col, int p_start_row, int p_end_col, int p_end_row);
	void edit_set_current_floor_material(IRef<Material> p_material) { edit.current_floor_material = p_material; }
	void edit_set_current_cell_material(IRef<Material> p_material) { edit.current_cell_material = p_material; }
	void edit_set_grid_material(IRef<Material> p_material) { edit.grid_material = p_material; }
	void edit_set_cursor_material(IRef<Material> p_material) { edit.cursor_material = p_material; }
	void edit_set_grid_texture(IRef<Texture> p_texture) { edit.grid_texture = p_texture; }
	void edit_set_grid_visible(bool p_visible) { edit.grid_visible = p_visible; }
	bool edit_is_grid_visible() const { return edit.grid_visible; }
	int edit_get_total_used_points() const { return edit.total_used_points; }
	const Edit &get_edit_data() const { return edit; }
	// Every placed item hears "edit_mode_changed", in key order; nothing
	// happens without an item parent.
	void notify_edit_mode();

	// The old skybox leaves its parent; the new one hangs under the running
	// scene's root.
	void set_skybox(IRef<SceneNode> p_skybox);
	IRef<SceneNode> get_skybox() const { return skybox; }
	void set_id(int p_id) { id = p_id; }
	int get_id() const { return id; }
	void set_map_data(MapData *p_map_data);
	MapData *get_map_data() const { return map_data; }

	// Rebuilds every block mesh and a new block material from the cells as
	// they are now.
	void generate_bundles();
	DVector<BundleBlock> get_bundles() const { return bundles; }
	int get_bundle_count() const { return bundles.size(); }
	// A copy of block p_index; an empty block (reported) outside the blocks.
	BundleBlock get_bundle(int p_index) const {
		FAIL_INDEX_V(p_index, bundles.size(), BundleBlock());
		return bundles[p_index];
	}
	// Records the render pass that last drew block p_index, so the drawing
	// draws a block once however many of its cells are in view.
	void set_bundle_last_pass(int p_index, int p_pass) {
		FAIL_INDEX(p_index, bundles.size());
		BundleBlock block = bundles[p_index];
		block.last_pass = p_pass;
		bundles.set(p_index, block);
	}
	// The block of a cell: floors vary slowest, columns fastest. Takes
	// floor, row, column (unlike the rest of the map) and checks no range.
	int get_bundle_idx(int p_floor, int p_row, int p_column) const;
	// Whether a face of a cell of p_own_type is covered by the neighbour of
	// p_neighbour_type it faces; p_dy is the face's vertical direction.
	static bool is_face_hidden(int p_neighbour_type, int p_own_type, int p_dy);

	// Empties the map: the gameplay script goes, every cell, every item and
	// every child of the item parent (items or not), the id, the points,
	// the name, description and song, and the render blocks. The floors'
	// size, the skybox, the rest of the editor state and the index tables
	// stay.
	void clear();

	// Without floors (reported) for p_floors outside 1 to 255. A floor
	// height or cell size that is not a number above 0 is reported and
	// replaced by its default.
	Map(float p_floor_height, float p_cell_size, int p_floors, int p_columns, int p_rows);
	// Frees the floors; detaches nothing.
	~Map() override;
};

} // namespace Corvelle
