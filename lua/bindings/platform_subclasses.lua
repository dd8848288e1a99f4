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
			--- Called by `list_dir_begin`: start listing the current directory. Answer false on
			--- success, true when it cannot be read.
			'pure bool list_dir_begin()',
			--- Called for each entry: answer its name ("" after the last) and, as a second result,
			--- whether it is a directory.
			'pure String get_next(bool *r_is_dir)',
			--- Called when the listing ends.
			'pure void list_dir_end()',
			--- Answer the number of drives.
			'pure int get_drive_count()',
			--- Answer the name of drive p_drive.
			'pure String get_drive(int p_drive)',
			--- Change the current directory. Answer false on success, true when refused.
			'pure bool change_dir(String p_dir)',
			--- Answer the current directory.
			'pure String get_current_dir()',
			--- Create the directory. Answer false on success, true on failure.
			'pure bool make_dir(String p_dir)',
			--- Answer whether p_path is a file.
			'pure bool file_exists(String p_path)',
			--- Answer the space left on the drive.
			'pure int get_space_left()',
			--- Called by `copy`; the engine's copies in blocks through the Lua class's own file
			--- operations. Answer `OK` or the Error.
			'Error copy(String p_from, String p_to)',
			--- Rename or move the entry. Answer false on success, true on failure.
			'pure bool rename(String p_from, String p_to)',
			--- Remove the entry. Answer false on success, true on failure.
			'pure bool remove(String p_path)',
		},
		base_calls = { 'copy' },
	},

	-- A file access written in Lua: the wider reads and writes fall back to
	-- the engine's, built on the script's get_8 and store_8.
	FileAccess = {
		constructors = { '()' },
		overrides = {
			--- Called by `open` (and by engine loaders given the file): open p_path in the
			--- `FileAccess` mode given. Answer `OK` or the Error.
			'pure Error open(String p_path, int p_mode)',
			--- Close the file.
			'pure void close()',
			--- Answer whether a file is open.
			'pure bool is_open() const',
			--- Move to byte p_pos from the start.
			'pure void seek(unsigned int p_pos)',
			--- Move to p_pos bytes from the end.
			'pure void seek_end(int p_pos)',
			--- Answer the position in bytes.
			'pure unsigned int get_pos()',
			--- Answer the length in bytes.
			'pure unsigned int get_len()',
			--- Answer whether a read has tried to go past the end.
			'pure bool eof_reached() const',
			--- Read and answer one byte; the engine's wider reads are built on it.
			'pure Uint8 get_8()',
			--- Read a 16-bit number; the engine's reads two `get_8`.
			'Uint16 get_16()',
			--- Read a 32-bit number; the engine's reads four `get_8`.
			'Uint32 get_32()',
			--- Read a 64-bit number; the engine's reads eight `get_8`.
			'Uint64 get_64()',
			--- Read p_length bytes into the buffer; the engine's calls `get_8` for each. A Lua method answers the first
			--- byte as the result (`p_dst`, nil when p_length is 0), the one byte a script can give.
			'void get_buffer(Uint8 *p_dst, int p_length)',
			--- Answer the Error of the last operation (`OK` when it succeeded).
			'pure Error get_error() const',
			--- Write one byte; the engine's wider writes are built on it.
			'pure void store_8(Uint8 p_byte)',
			--- Write a 16-bit number; the engine's writes two `store_8`.
			'void store_16(Uint16 p_value)',
			--- Write a 32-bit number; the engine's writes four `store_8`.
			'void store_32(Uint32 p_value)',
			--- Write a 64-bit number; the engine's writes eight `store_8`.
			'void store_64(Uint64 p_value)',
			--- Write p_length bytes of the buffer; the engine's calls `store_8` for each.
			'void store_buffer(const Uint8 *p_src, int p_length)',
			--- Answer whether the file exists.
			'pure bool file_exists(String p_path)',
		},
		base_calls = { 'get_16', 'get_32', 'get_64', 'get_buffer', 'store_16', 'store_32', 'store_64', 'store_buffer' },
	},

	MemoryPoolStatic = {
		constructors = { '()' },
		overrides = {
			--- Set how much the pool prints (a LEVEL_ constant).
			'pure void set_debug_level(int p_level)',
			--- Answer a new block of p_bytes bytes (nil when refused).
			'pure void *alloc(int p_bytes, const char *p_description)',
			--- Answer the block resized to p_bytes bytes (nil when refused).
			'pure void *realloc(void *p_block, int p_bytes)',
			--- Free the block.
			'pure void free(void *p_block)',
			--- Answer the bytes handed out.
			'pure int get_total_mem_used()',
			--- Answer the number of live blocks.
			'pure int get_alloc_count()',
			--- Answer the address of live block p_index.
			'pure void *get_alloc_ptr(int p_index)',
			--- Answer the description of live block p_index.
			'pure const char *get_alloc_description(int p_index)',
			--- Answer the size of live block p_index.
			'pure int get_alloc_size(int p_index)',
			--- Print every live block.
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
			--- Called by `execute`: hand p_path to the system's handler.
			'pure void execute(String p_path)',
		},
	},

	Main = {
		constructors = { '()' },
		overrides = {
			--- Show or hide the mouse pointer.
			'pure void set_mouse_show(bool p_show)',
			--- Hold input in the window, or let it go.
			'pure void set_mouse_grab(bool p_grab)',
			--- Answer whether input is held in the window.
			'pure bool is_mouse_grab()',
			--- Answer the pointer's x and y in window pixels, as two results.
			'pure void get_mouse_pos(int *r_x, int *r_y)',
			--- Set the window's title.
			'pure void set_window_title(String p_title)',
			--- Open the window in the mode given.
			'pure void set_video_mode(const VideoMode &p_mode)',
			--- Answer the mode in use, a `VideoMode`.
			'pure VideoMode get_video_mode()',
			--- Append the full-screen modes on offer to p_list.
			'pure void get_fullscreen_mode_list(List<VideoMode> *p_list)',
			--- Answer the platform's name.
			'pure String get_platform_name()',
			--- Answer the operating system's name.
			'pure String get_OS_name()',
			--- Install the main loop that `run` drives.
			'pure void set_main_loop(MainLoop *p_main_loop)',
			--- Answer the installed main loop.
			'pure MainLoop *get_main_loop()',
			--- Run the frame loop until the main loop's `iteration` answers true.
			'pure void run()',
			--- Answer the milliseconds since start.
			'pure unsigned int get_running_time()',
			--- Wait p_msec milliseconds.
			'pure void delay(unsigned int p_msec)',
		},
	},

	-- A main loop written in Lua from scratch (a Lua__SceneMainLoop keeps
	-- the scene loop's own operations and takes hooks instead).
	MainLoop = {
		constructors = { '()' },
		overrides = {
			--- Called by the frame loop for every input event as it comes; the event is the
			--- engine's, to read during the call only.
			'pure void event(const InputEvent &p_event)',
			--- Called by the frame loop when the user asks to quit (the window's close button, or Ctrl+C, SIGINT or
			--- SIGTERM).
			'pure void request_quit()',
			--- Called once by `Main:run`, before the first frame.
			'pure void init()',
			--- Called by `Main:run` every frame with the seconds since the previous frame. Answer
			--- true to end the frame loop, false to go on.
			'pure bool iteration(float p_time)',
			--- Called by `Main:run` every frame after `iteration`, while the renderer can draw.
			'pure void draw()',
			--- Called once by `Main:run` after the last frame, before it returns.
			'pure void finish()',
			--- Called when another loop is offered to `Main:set_main_loop` while this one is
			--- installed; the engine's ignores it.
			'void set_main_loop(MainLoop *p_main_loop)',
		},
		base_calls = { 'set_main_loop' },
		-- A Lua error in one of them is reported and ends the game in order.
		loop_hooks = { 'event', 'request_quit', 'init', 'iteration', 'draw', 'finish' },
	},
}
