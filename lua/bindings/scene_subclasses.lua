-- The script subclasses of scene.pkg, read by bindings_generator.lua (the
-- format is described in core_types_subclasses.lua).

local iobj = iobj_overrides({})
local iapi = iapi_overrides({})

-- Those every node has: IObj's, the layer's dependency list, then the node
-- tree's own.
local node_own_overrides = {
	--- Called when the object database saves an object that refers to this one: appends to `p_list` the ids of the
	--- stored objects this one depends on. The base call walks the object's properties.
	'void get_dependency_list(List<ObjID> *p_list)',
	--- Called by `add_child` (and by the engine wherever it attaches a child, the map's items included): answer false
	--- when the child was attached and true to refuse it; call the base `add_child` to attach it as a plain node does.
	'bool add_child(IRef<Node> p_child)',
	--- Called by `remove_child` (and wherever the engine takes a child away, a map's items and skybox included);
	--- call the base `remove_child` to detach it.
	'void remove_child(IRef<Node> p_child)',
	--- Called wherever the node's name is asked (`get_name`, `get_node_path`, `add_child`'s check of a new child):
	--- answer the name; the base call gives the stored one (lookups by name use the stored one).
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
			--- Called by the spatial indexer's render while the node is visible, inside the scene and in the camera's view,
			--- after the world matrix is set: draw the node with the renderer's `render_` calls. Required: there is no engine one.
			'pure void draw(const SpatialRenderData &p_data)',
			--- Called by a room's "generate_visibility" for every visual node below it: answer the node's triangles in its
			--- own space; the base call gives none.
			'DVector<Face3> get_visible_geometry() const',
		}),
		base_calls = { 'get_visible_geometry' },
	},

	-- Camera rigs whose per-frame step a Lua class can take over (calling
	-- the rig's own through the base call). The FPS rig's init stays the
	-- engine's, so the rig always makes its camera.
	CameraFollowNode = {
		constructors = { '()' },
		--- Called once per frame in game mode (paused or not) with the frame's time in seconds: place the camera; the base
		--- call does the rig's own following.
		overrides = join_lists(node_overrides, { 'void process(float p_delta)' }),
		base_calls = { 'process' },
	},

	CameraFPSNode = {
		constructors = { '()' },
		--- Called once per frame in game mode (paused or not) with the frame's time in seconds: place the camera; the base
		--- call does the rig's own orbit, aim and wall test.
		overrides = join_lists(node_overrides_without_init, { 'void process(float p_delta)' }),
		base_calls = { 'process' },
	},

	MeshNode = {
		constructors = { '()' },
		--- Called by a room's "generate_visibility": answer the node's triangles in its own space; the base call gives
		--- the mesh's triangles (the post matrix left out).
		overrides = join_lists(node_overrides, { 'DVector<Face3> get_visible_geometry() const' }),
		base_calls = { 'get_visible_geometry' },
	},

	PrimitiveListNode = {
		constructors = { '()' },
		--- Called by a room's "generate_visibility": answer the node's triangles in its own space; the engine's list
		--- node gives none.
		overrides = join_lists(node_overrides, { 'DVector<Face3> get_visible_geometry() const' }),
	},

	RoomNode = {
		constructors = { '()' },
		overrides = join_lists(node_overrides, {
			--- Called by the spatial indexer's render while the room is visible and in view: the base call draws the shell's
			--- edges as lines.
			'void draw(const SpatialRenderData &p_data)',
			--- Called by an enclosing room's "generate_visibility": answer the node's triangles in its own space; the engine's
			--- room gives none.
			'DVector<Face3> get_visible_geometry() const',
		}),
		base_calls = { 'draw' },
	},

	-- A Lua particle node can draw its own way, or watch its drawing and
	-- draw the particles through the base call.
	ParticleSystemNode = {
		constructors = { '()' },
		overrides = join_lists(node_overrides, {
			--- Called by the spatial indexer's render while the node is visible and in view: the base call draws the
			--- particles as quads facing the current camera.
			'void draw(const SpatialRenderData &p_data)',
			--- Called by a room's "generate_visibility": answer the node's triangles in its own space; the particle node gives none.
			'DVector<Face3> get_visible_geometry() const',
		}),
		base_calls = { 'draw' },
	},

	-- A Lua main loop fills in the hooks; the loop's own operations
	-- (iteration, draw and the rest) keep the engine's code.
	SceneMainLoop = {
		constructors = { '()' },
		overrides = {
			--- Called when the main object is offered another main loop while this one is installed; the main object keeps
			--- this one whatever the hook does. Does nothing by default.
			'void set_main_loop(MainLoop *p_main_loop)',
			--- Called with every queued input event, in order, at the start of each frame that has at least one step due (a
			--- thirtieth of a second or more passed); the base call does nothing.
			'void event_user(const InputEvent &p_event)',
			--- Called once as the main object starts running the loop, before the first frame.
			'void init_user()',
			--- Called when the window's close button, the platform or Ctrl+C (SIGINT or SIGTERM) in the terminal asks the
			--- game to quit; the loop goes on until `iteration_user` answers true.
			'void request_quit_user()',
			--- Called once per frame that had steps, after the events, the process signals and the physics steps, with the
			--- steps' whole time in seconds (a multiple of 1/30 s): answer true to end the loop, false to go on.
			'bool iteration_user(float p_time)',
			--- Called every frame the renderer draws, after the scene is drawn through the current camera.
			'void draw_user()',
			--- Called once as the loop ends, after `iteration_user` answered true (also after a Lua error ended the loop).
			'void finish_user()',
		},
		base_calls = { 'event_user', 'init_user', 'request_quit_user', 'iteration_user', 'draw_user', 'finish_user' },
		-- A Lua error in one of them is reported and ends the game in order.
		loop_hooks = { 'event_user', 'init_user', 'request_quit_user', 'iteration_user', 'draw_user', 'finish_user' },
	},

	-- Scripts can make none (the loader has no constructor): the override
	-- is there for its base call.
	AnimationFormatLoaderCollada = {
		--- Called by the animation loaders for a COLLADA document: answer a new animation, or nil; the base call imports
		--- the document at `p_path` (`p_file` is not read).
		overrides = { 'IRef<Animation> load_animation(String p_path, FileAccess *p_file)' },
		base_calls = { 'load_animation' },
	},
}
