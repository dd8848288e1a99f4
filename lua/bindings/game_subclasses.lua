-- The script subclasses of game.pkg, read by bindings_generator.lua (the
-- format is described in core_types_subclasses.lua). The generated classes
-- live in the namespace Corvelle; their parameters name this module's types
-- in full, as the package does.

return {
	-- A render node whose extent a Lua class can give; the drawing, the
	-- collision body and the rest stay the node's own.
	MapRender = {
		constructors = { '(IRef<Corvelle::Map> p_map, Corvelle::MapData *p_map_data = NULL)' },
		overrides = join_lists(iobj_overrides({}), {
			--- Called when the object database saves an object that refers to this one: appends to `p_list` the ids of the
			--- stored objects this one depends on. The base call walks the object's properties.
			'void get_dependency_list(List<ObjID> *p_list)',
			--- Called by `add_child` and wherever the engine attaches a child: answer false when the child was attached and
			--- true to refuse it; call the base `add_child` to attach it as a plain node does.
			'bool add_child(IRef<Node> p_child)',
			--- Called by `remove_child` and wherever the engine takes a child away; call the base `remove_child` to detach it.
			'void remove_child(IRef<Node> p_child)',
			--- Called wherever the node's name is asked (`get_name`, `get_node_path`, `add_child`'s check of a new child):
			--- answer the name; the base call gives the stored one.
			'String get_name() const',
			--- Not called by the engine; scripts ask it for the node's extent in map space. The base call gives the map's
			--- extent, fixed when the node was made.
			'Rect3 get_static_volume() const',
		}),
		base_calls = { 'get_static_volume' },
	},

	-- A map whose properties, calls and name a Lua class can extend,
	-- reaching the map's own through the base calls.
	Map = {
		constructors = { '(real_t p_floor_height, real_t p_cell_size, int p_floors, int p_columns, int p_rows)' },
		--- Not called by the engine; scripts ask it for the map's type name. The base call gives "Map".
		overrides = join_lists(iapi_overrides({}), { 'String get_name() const' }),
		base_calls = { 'call', 'get_name', 'set', 'get', 'get_property_list', 'get_property_hint', 'get_method_list' },
	},
}
