-- The script subclasses of scene.pkg, read by bindings_generator.lua (the
-- format is described in core_types_subclasses.lua).
return {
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
