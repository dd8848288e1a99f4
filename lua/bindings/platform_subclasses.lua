-- The script subclasses of platform.pkg, read by bindings_generator.lua (the
-- format is described in core_types_subclasses.lua).
return {
	Main = {
		constructors = { '()' },
		overrides = {
			'pure void set_mouse_show(bool p_show)',
			'pure void set_mouse_grab(bool p_grab)',
			'pure bool is_mouse_grab()',
			'pure void get_mouse_pos(int *r_x, int *r_y)',
			'pure void set_window_title(String p_title)',
			'pure void set_video_mode(const VideoMode &p_mode)',
			'pure VideoMode get_video_mode()',
			'pure void get_fullscreen_mode_list(List<VideoMode> *p_list)',
			'pure String get_platform_name()',
			'pure String get_OS_name()',
			'pure void set_main_loop(MainLoop *p_main_loop)',
			'pure MainLoop *get_main_loop()',
			'pure void run()',
			'pure unsigned int get_running_time()',
			'pure void delay(unsigned int p_msec)',
		},
	},

	LuaSignalHandler = {},
}
