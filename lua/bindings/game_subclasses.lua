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
			'void get_dependency_list(List<ObjID> *p_list)',
			'bool add_child(IRef<Node> p_child)',
			'void remove_child(IRef<Node> p_child)',
			'String get_name() const',
			'Rect3 get_static_volume() const',
		}),
		base_calls = { 'get_static_volume' },
	},

	-- A map whose properties, calls and name a Lua class can extend,
	-- reaching the map's own through the base calls.
	Map = {
		constructors = { '(real_t p_floor_height, real_t p_cell_size, int p_floors, int p_columns, int p_rows)' },
		overrides = join_lists(iapi_overrides({}), { 'String get_name() const' }),
		base_calls = { 'call', 'get_name', 'set', 'get', 'get_property_list', 'get_property_hint', 'get_method_list' },
	},
}
