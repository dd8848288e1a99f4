-- The script subclasses of scene.pkg, read by bindings_generator.lua (the
-- format is described in core_types_subclasses.lua).

local iobj = iobj_overrides({})
local iapi = iapi_overrides({})

-- Those every node has: IObj's, the layer's dependency list, then the node
-- tree's own.
local node_own_overrides = {
	'void get_dependency_list(List<ObjID> *p_list)',
	'bool add_child(IRef<Node> p_child)',
	'void remove_child(IRef<Node> p_child)',
	'String get_name() const',
}
local node_overrides = join_lists(iobj, node_own_overrides)

-- The same without init, for a node whose init no script may replace.
local node_overrides_without_init = join_lists(without_override(iobj, 'init'), node_own_overrides)

return {
	-- Animations and sets whose property access a Lua class fills in; what
	-- it does not define keeps the engine's own.
	Animation = {
		constructors = { '()' },
		overrides = iapi,
		base_calls = { 'set', 'get', 'get_property_list', 'get_property_hint', 'call', 'get_method_list' },
	},

	AnimationSet = {
		constructors = { '()' },
		overrides = iapi,
		base_calls = { 'set', 'get', 'get_property_list', 'get_property_hint', 'call', 'get_method_list' },
	},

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

	-- Camera rigs whose per-frame step a Lua class can take over (calling
	-- the rig's own through the base call). The FPS rig's init stays the
	-- engine's, so the rig always makes its camera.
	CameraFollowNode = {
		constructors = { '()' },
		overrides = join_lists(node_overrides, { 'void process(float p_delta)' }),
		base_calls = { 'process' },
	},

	CameraFPSNode = {
		constructors = { '()' },
		overrides = join_lists(node_overrides_without_init, { 'void process(float p_delta)' }),
		base_calls = { 'process' },
	},

	MeshNode = {
		constructors = { '()' },
		overrides = join_lists(node_overrides, { 'DVector<Face3> get_visible_geometry() const' }),
		base_calls = { 'get_visible_geometry' },
	},

	PrimitiveListNode = {
		constructors = { '()' },
		overrides = join_lists(node_overrides, { 'DVector<Face3> get_visible_geometry() const' }),
	},

	RoomNode = {
		constructors = { '()' },
		overrides = join_lists(node_overrides, {
			'void draw(const SpatialRenderData &p_data)',
			'DVector<Face3> get_visible_geometry() const',
		}),
		base_calls = { 'draw' },
	},

	-- A Lua particle node can draw its own way, or watch its drawing and
	-- draw the particles through the base call.
	ParticleSystemNode = {
		constructors = { '()' },
		overrides = join_lists(node_overrides, {
			'void draw(const SpatialRenderData &p_data)',
			'DVector<Face3> get_visible_geometry() const',
		}),
		base_calls = { 'draw' },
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
		-- A Lua error in one of them is reported and ends the game in order.
		loop_hooks = { 'event_user', 'init_user', 'request_quit_user', 'iteration_user', 'draw_user', 'finish_user' },
	},

	-- Scripts can make none (the loader has no constructor): the override
	-- is there for its base call.
	AnimationFormatLoaderCollada = {
		overrides = { 'IRef<Animation> load_animation(String p_path, FileAccess *p_file)' },
		base_calls = { 'load_animation' },
	},
}
