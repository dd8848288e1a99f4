-- The script subclasses of platform.pkg, read by bindings_generator.lua (the
-- format is described in core_types_subclasses.lua). The interfaces whose
-- drivers the engine makes through creator hooks (pools, locks, the TCP
-- client) have script subclasses without constructors: scripts reach their
-- objects, and never make one of their own.
return {
	-- A directory access written in Lua; copy falls back to the engine's
	-- block copy over the script's own file operations.
	DirAccess = {
		constructors = { '()' },
		overrides = {
			'pure bool list_dir_begin()',
			'pure String get_next(bool *r_is_dir)',
			'pure void list_dir_end()',
			'pure int get_drive_count()',
			'pure String get_drive(int p_drive)',
			'pure bool change_dir(String p_dir)',
			'pure String get_current_dir()',
			'pure bool make_dir(String p_dir)',
			'pure bool file_exists(String p_path)',
			'pure int get_space_left()',
			'Error copy(String p_from, String p_to)',
			'pure bool rename(String p_from, String p_to)',
			'pure bool remove(String p_path)',
		},
		base_calls = { 'copy' },
	},

	-- A file access written in Lua: the wider reads and writes fall back to
	-- the engine's, built on the script's get_8 and store_8.
	FileAccess = {
		constructors = { '()' },
		overrides = {
			'pure Error open(String p_path, int p_mode)',
			'pure void close()',
			'pure bool is_open() const',
			'pure void seek(unsigned int p_pos)',
			'pure void seek_end(int p_pos)',
			'pure unsigned int get_pos()',
			'pure unsigned int get_len()',
			'pure bool eof_reached() const',
			'pure Uint8 get_8()',
			'Uint16 get_16()',
			'Uint32 get_32()',
			'Uint64 get_64()',
			'void get_buffer(Uint8 *p_dst, int p_length)',
			'pure Error get_error() const',
			'pure void store_8(Uint8 p_byte)',
			'void store_16(Uint16 p_value)',
			'void store_32(Uint32 p_value)',
			'void store_64(Uint64 p_value)',
			'void store_buffer(const Uint8 *p_src, int p_length)',
			'pure bool file_exists(String p_path)',
		},
		base_calls = { 'get_16', 'get_32', 'get_64', 'get_buffer', 'store_16', 'store_32', 'store_64', 'store_buffer' },
	},

	MemoryPoolStatic = {
		constructors = { '()' },
		overrides = {
			'pure void set_debug_level(int p_level)',
			'pure void *alloc(int p_bytes, const char *p_description)',
			'pure void *realloc(void *p_block, int p_bytes)',
			'pure void free(void *p_block)',
			'pure int get_total_mem_used()',
			'pure int get_alloc_count()',
			'pure void *get_alloc_ptr(int p_index)',
			'pure const char *get_alloc_description(int p_index)',
			'pure int get_alloc_size(int p_index)',
			'pure void debug_print_all_memory()',
		},
	},

	MemoryPoolDynamic = {},
	Mutex = {},
	Semaphore = {},
	TCP_Client = {},

	Shell = {
		constructors = { '()' },
		overrides = {
			'pure void execute(String p_path)',
		},
	},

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

	-- A main loop written in Lua from scratch (a Lua__SceneMainLoop keeps
	-- the scene loop's own operations and takes hooks instead).
	MainLoop = {
		constructors = { '()' },
		overrides = {
			'pure void event(const InputEvent &p_event)',
			'pure void request_quit()',
			'pure void init()',
			'pure bool iteration(float p_time)',
			'pure void draw()',
			'pure void finish()',
			'void set_main_loop(MainLoop *p_main_loop)',
		},
		base_calls = { 'set_main_loop' },
		-- A Lua error in one of them is reported and ends the game in order.
		loop_hooks = { 'event', 'request_quit', 'init', 'iteration', 'draw', 'finish' },
	},
}
