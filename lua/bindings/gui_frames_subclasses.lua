-- The script subclasses of gui_frames.pkg, read by bindings_generator.lua (the
-- format is described in core_types_subclasses.lua).

-- What a Lua class can override on most containers: their look and layout
-- requests, hover and focus hooks, and where they sit in the tree.
local container_names = {
	'stylebox', 'check_minimum_size', 'get_cursor', 'set_cursor', 'get_tooltip', 'adjust_minimum_size', 'update',
	'set_minimum_size', 'get_minimum_size', 'resize', 'mouse_enter', 'mouse_leave', 'focus_enter', 'focus_leave',
	'window_hid', 'get_global_pos', 'next_in_focus', 'prev_in_focus', 'set_parent', 'get_parent',
}

-- The same without the names in p_without.
local function without(p_names, p_without)
	local t = {}
	for _, name in ipairs(p_names) do
		if not p_without[name] then
			table.insert(t, name)
		end
	end
	return t
end

local frame = gui_frame_methods()

-- A container that draws its own style box: a Lua class may give it
-- another.
local function styled_container(p_constructor)
	return {
		constructors = { p_constructor },
		overrides = pick_methods(frame, container_names),
		base_calls = { 'stylebox' },
	}
end

-- The painter's virtual methods, in slot order: a Lua painter draws with
-- whatever the script has, and the fonts and text fall back to the
-- toolkit's own drawing over its bitmaps.
local painter_overrides = {
	'pure void set_local_rect(const Rect &p_rect)',
	'pure Rect get_local_rect()',
	'pure void set_clip_rect(bool p_enabled, const Rect &p_rect)',
	'pure bool has_clip_rect()',
	'pure Rect get_clip_rect()',
	'pure void draw_rect(const Point &p_from, const Point &p_size, const Color &p_color)',
	'void draw_fill_rect(const Point &p_from, const Point &p_size, const Color &p_color, const Rect &p_clip)',
	'pure void draw_fill_rect(const Point &p_from, const Point &p_size, const Color &p_color)',
	'pure BitmapID load_bitmap(const String &p_file)',
	'pure BitmapID create_bitmap(const Point &p_size, BitmapMode p_mode, bool p_alpha)',
	'pure Color get_bitmap_pixel(BitmapID p_bitmap, const Point &p_pos)',
	'pure void set_bitmap_pixel(BitmapID p_bitmap, const Point &p_pos, const Color &p_color, int p_alpha)',
	'pure bool is_bitmap_valid(BitmapID p_bitmap)',
	'pure void draw_bitmap(BitmapID p_bitmap, const Point &p_pos, const Rect &p_source, Direction p_dir, const Color &p_modulate)',
	'pure void draw_bitmap(BitmapID p_bitmap, const Point &p_pos, Direction p_dir, const Color &p_modulate)',
	'pure void draw_bitmap(BitmapID p_bitmap, const Point &p_pos, const Rect &p_source, const Color &p_modulate)',
	'pure void draw_bitmap(BitmapID p_bitmap, const Point &p_pos, const Color &p_modulate)',
	'pure void draw_line(const Point &p_from, const Point &p_to, const Color &p_color, int p_width, int p_alpha)',
	'void draw_circle(const Point &p_from, const Point &p_to, const Color &p_color)',
	'void draw_tiled_bitmap_region(BitmapID p_bitmap, const Rect &p_source, const Rect &p_dest, const Point &p_origin, const Color &p_modulate)',
	'void draw_tiled_bitmap(BitmapID p_bitmap, const Rect &p_dest, const Color &p_modulate)',
	'pure void draw_tiled_bitmap(BitmapID p_bitmap, const Rect &p_dest, const Point &p_origin, const Color &p_modulate)',
	'pure Point get_bitmap_size(BitmapID p_bitmap)',
	'pure void remove_bitmap(BitmapID p_bitmap)',
	'void draw_text(FontID p_font, const Point &p_pos, const String &p_text, Direction p_dir, const Color &p_color, int p_clip_width)',
	'void draw_text(FontID p_font, const Point &p_pos, const String &p_text, const Color &p_color, int p_clip_width)',
	'void draw_char(FontID p_font, const Point &p_pos, String::CharType p_char, const Color &p_color)',
	'int get_font_char_width(FontID p_font, String::CharType p_char)',
	'int get_font_string_width(FontID p_font, const String &p_text)',
	'int get_font_height(FontID p_font)',
	'int get_font_ascent(FontID p_font)',
	'int get_font_descent(FontID p_font)',
	'FontID create_font(int p_height, int p_ascent)',
	'bool is_font_valid(FontID p_font)',
	'void erase_font(FontID p_font)',
	'void erase_font_and_bitmaps(FontID p_font)',
	'void font_add_char(FontID p_font, String::CharType p_char, BitmapID p_bitmap, const Rect &p_glyph, int p_valign)',
	'pure void update_screen()',
	'pure void update_screen_rect(const Rect &p_rect)',
	'pure Point get_display_size()',
	'pure void set_cursor_pos(const Point &p_pos, bool p_flag)',
	'pure int get_fullscreen_mode_count()',
	'pure Point get_fullscreen_mode(int p_mode)',
	'pure void set_fullscreen(bool p_fullscreen, int p_mode)',
	'pure bool is_fullscreen()',
	'pure void set_key_repeat(int p_first, int p_second)',
	'pure int get_key_repeat_rate()',
	'pure int get_key_repeat_delay()',
	'pure void set_window_icon(BitmapID p_bitmap)',
	'pure void set_cursor_visible(bool p_visible)',
	'pure void set_default_cursor_bitmap(BitmapID p_bitmap, const Point &p_hotspot)',
	'pure void set_cursor_bitmap(BitmapID p_bitmap, const Point &p_hotspot)',
	'pure void set_display_title(const String &p_first, const String &p_second)',
}

return {
	['GUI::Skin'] = {
		constructors = { '(int p_stylebox_max, int p_constant_max, int p_bitmap_max, int p_font_max, int p_color_max)' },
		overrides = { 'void set_default_extra()' },
		base_calls = { 'set_default_extra' },
	},

	['GUI::Painter'] = {
		constructors = { '()' },
		overrides = painter_overrides,
		base_calls = {
			'draw_fill_rect', 'draw_circle', 'draw_tiled_bitmap_region', 'draw_tiled_bitmap', 'draw_text', 'draw_char',
			'get_font_char_width', 'get_font_string_width', 'get_font_height', 'get_font_ascent', 'get_font_descent',
			'create_font', 'is_font_valid', 'erase_font', 'erase_font_and_bitmaps', 'font_add_char',
		},
	},

	-- A timer service written in Lua, for a root window of the script's own.
	['GUI::Timer'] = {
		constructors = { '()' },
		overrides = {
			'pure TimerID create_timer(const Method &p_callback, int p_interval_ms)',
			'pure void remove_timer(TimerID p_timer)',
			'pure int get_interval(TimerID p_timer)',
			'pure void change_timer_interval(TimerID p_timer, int p_interval_ms)',
			'pure unsigned int get_tick_ms()',
		},
		-- Windows, lists and script timers stop their timers as they are
		-- destroyed, where a raised error would end the program.
		no_raise = { 'remove_timer' },
	},

	-- No constructor: scripts reach the file system's own path rules only.
	['GUI::FileSystem'] = {
		overrides = {
			'String get_abs_dir_path(const String &p_dir)',
			'String get_abs_file_path(const String &p_path)',
		},
		base_calls = { 'get_abs_dir_path', 'get_abs_file_path' },
	},

	-- A frame drawn and driven wholly by its Lua class.
	['GUI::Frame'] = {
		constructors = { '()' },
		overrides = pick_methods(gui_frame_methods({
			set_minimum_size = true, get_minimum_size = true, draw_tree = true, draw = true, mouse_button = true,
			mouse_doubleclick = true, mouse_motion = true, key = true, find_closest_focusable_to = true,
		}), {
			'stylebox', 'font', 'bitmap', 'constant', 'color', 'set_in_window', 'check_minimum_size', 'get_cursor',
			'set_cursor', 'get_tooltip', 'adjust_minimum_size', 'update', 'set_minimum_size', 'get_minimum_size', 'resize',
			'get_child_at_pos', 'draw_tree', 'resize_tree', 'draw', 'mouse_button', 'mouse_doubleclick', 'mouse_motion',
			'key', 'mouse_enter', 'mouse_leave', 'focus_enter', 'focus_leave', 'window_hid', 'skin_changed',
			'get_global_pos', 'next_in_focus', 'prev_in_focus', 'set_window', 'set_parent', 'get_parent', 'get_type',
			'find_closest_focusable_to',
		}),
		base_calls = {
			'stylebox', 'font', 'bitmap', 'constant', 'color', 'set_in_window', 'check_minimum_size', 'get_cursor',
			'set_cursor', 'get_tooltip', 'adjust_minimum_size', 'update', 'resize', 'get_child_at_pos', 'resize_tree',
			'mouse_enter', 'mouse_leave', 'focus_enter', 'focus_leave', 'window_hid', 'skin_changed', 'get_global_pos',
			'next_in_focus', 'prev_in_focus', 'set_window', 'set_parent', 'get_parent', 'get_type',
		},
	},

	-- The usual custom widget: its Lua class draws it and takes its input.
	['GUI::Widget'] = {
		constructors = { '()' },
		overrides = pick_methods(frame, {
			'check_minimum_size', 'get_cursor', 'set_cursor', 'get_tooltip', 'adjust_minimum_size', 'update',
			'set_minimum_size', 'get_minimum_size', 'resize', 'get_child_at_pos', 'resize_tree', 'draw', 'mouse_button',
			'mouse_doubleclick', 'mouse_motion', 'key', 'mouse_enter', 'mouse_leave', 'focus_enter', 'focus_leave',
			'window_hid', 'skin_changed', 'get_global_pos', 'next_in_focus', 'prev_in_focus', 'set_window', 'set_parent',
			'get_parent', 'get_type', 'get_minimum_size_internal',
		}),
		base_calls = {
			'get_minimum_size_internal', 'set_minimum_size', 'get_minimum_size', 'resize', 'draw', 'mouse_button',
			'mouse_doubleclick', 'mouse_motion', 'key',
		},
	},

	-- A container whose Lua class lays out its children.
	['GUI::Container'] = {
		constructors = { '()' },
		overrides = pick_methods(gui_frame_methods({ get_minimum_size_internal = true, resize_internal = true }), {
			'check_minimum_size', 'get_cursor', 'set_cursor', 'get_tooltip', 'adjust_minimum_size', 'update',
			'set_minimum_size', 'get_minimum_size', 'resize', 'resize_tree', 'mouse_enter', 'mouse_leave', 'focus_enter',
			'focus_leave', 'window_hid', 'skin_changed', 'get_global_pos', 'next_in_focus', 'prev_in_focus', 'set_parent',
			'get_parent', 'get_minimum_size_internal', 'resize_internal', 'create_new_element',
		}),
		base_calls = { 'skin_changed', 'create_new_element', 'resize_tree', 'check_minimum_size', 'set_minimum_size', 'get_minimum_size' },
	},

	-- No constructor: scripts reach the range's own unit conversions only.
	['GUI::RangeBase'] = {
		overrides = {
			'double get_unit_value()',
			'void set_unit_value(double p_unit)',
			'String get_as_text()',
		},
		base_calls = { 'get_unit_value', 'set_unit_value', 'get_as_text' },
	},

	['GUI::Window'] = {
		constructors = {
			'(Window *p_parent, int p_mode, int p_size_mode)',
			'(Painter *p_painter, Timer *p_timer, Skin *p_skin)',
		},
		overrides = { 'void skin_changed()' },
		base_calls = { 'skin_changed' },
	},

	['GUI::BoxContainer'] = styled_container('(bool p_vertical)'),

	['GUI::FixedContainer'] = {
		constructors = { '()' },
		overrides = pick_methods(frame, without(container_names, { stylebox = true })),
		base_calls = { 'resize' },
	},

	['GUI::ScrollContainer'] = {
		constructors = { '()' },
		overrides = pick_methods(frame, without(container_names, { stylebox = true, check_minimum_size = true })),
	},

	['GUI::GridContainer'] = {
		constructors = { '(int p_columns)' },
		overrides = pick_methods(frame, without(container_names, { stylebox = true })),
	},

	['GUI::StackContainer'] = styled_container('()'),

	['GUI::VBoxContainer'] = styled_container('()'),
}
