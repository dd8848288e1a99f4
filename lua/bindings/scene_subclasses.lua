-- The script subclasses of scene.pkg, read by bindings_generator.lua (the
-- format is described in core_types_subclasses.lua).

-- The virtual methods every node has, in slot order: IObj's, the layer's
-- dependency list, then the node tree's own.
local node_overrides = {
	'String get_type() const',
	'bool is_type(const String &p_type) const',
	'String persist_as() const',
	'Error serialize(Serializer *p_serializer, unsigned int p_usage)',
	'Error deserialize(Deserializer *p_deserializer)',
	'void init()',
	'void predelete()',
	'ObjID get_ID() const',
	'void get_dependency_list(List<ObjID> *p_list)',
	'bool add_child(IRef<Node> p_child)',
	'void remove_child(IRef<Node> p_child)',
	'String get_name() const',
}

return {
	-- A Lua node can refuse or watch children and name itself; what it
	-- does not define keeps the node's own behaviour.
	Node = {
		constructors = { '()' },
		overrides = node_overrides,
		base_calls = { 'add_child', 'remove_child', 'get_name' },
	},

	-- A node that draws itself from Lua: draw has no default.
	VisualNode = {
		constructors = { '()' },
		overrides = join_lists(node_overrides, {
			'pure void draw(const SpatialRenderData &p_data)',
			'DVector<Face3> get_visible_geometry() const',
		}),
		base_calls = { 'get_visible_geometry' },
	},

	MeshNode = {
		constructors = { '()' },
		overrides = join_lists(node_overrides, { 'DVector<Face3> get_visible_geometry() const' }),
		base_calls = { 'get_visible_geometry' },
	},

	-- A Lua main loop fills in the hooks; the loop's own operations
	-- (iteration, draw and the rest) keep the engine's code.
	SceneMainLoop = {
		constructors = { '()' },
		overrides = {
			'void set_main_loop(MainLoop *p_main_loop)',
			'void event_user(const InputEvent &p_event)',
			'void init_user()',
			'void request_quit_user()',
			'bool iteration_user(float p_time)',
			'void draw_user()',
			'void finish_user()',
		},
		base_calls = { 'event_user', 'init_user', 'request_quit_user', 'iteration_user', 'draw_user', 'finish_user' },
	},
}
