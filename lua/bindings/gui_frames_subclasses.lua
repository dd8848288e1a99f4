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
	--- Called as the local rectangle stack changes: from now on every drawing operation is offset by p_rect's corner (display pixels).
	'pure void set_local_rect(const Rect &p_rect)',
	--- Return the rectangle last given to `set_local_rect`.
	'pure Rect get_local_rect()',
	--- Called as the clip stack changes: while p_enabled, drawing is to be clipped to p_rect (display pixels); false turns clipping off.
	'pure void set_clip_rect(bool p_enabled, const Rect &p_rect)',
	--- Return true while clipping is on.
	'pure bool has_clip_rect()',
	--- Return the clip rectangle last given.
	'pure Rect get_clip_rect()',
	--- Draw a one-pixel outline of the rectangle (local pixels).
	'pure void draw_rect(const Point &p_from, const Point &p_size, const Color &p_color)',
	--- Fill the rectangle cut to p_clip; the base cuts it and calls the three-argument form.
	'void draw_fill_rect(const Point &p_from, const Point &p_size, const Color &p_color, const Rect &p_clip)',
	--- Fill the rectangle (local pixels) with the colour.
	'pure void draw_fill_rect(const Point &p_from, const Point &p_size, const Color &p_color)',
	--- Called by `load_bitmap` and themes: load the image file and return a new bitmap id, or -1 when it cannot.
	'pure BitmapID load_bitmap(const String &p_file)',
	--- Make a bitmap of p_size pixels and return its id, negative when it cannot.
	'pure BitmapID create_bitmap(const Point &p_size, BitmapMode p_mode, bool p_alpha)',
	--- Return the colour of the bitmap's pixel at p_pos.
	'pure Color get_bitmap_pixel(BitmapID p_bitmap, const Point &p_pos)',
	--- Set the bitmap's pixel at p_pos to the colour with opacity p_alpha (0 to 255); `load_xpm` fills its bitmap this way.
	'pure void set_bitmap_pixel(BitmapID p_bitmap, const Point &p_pos, const Color &p_color, int p_alpha)',
	--- Return true when the id names a bitmap of this painter; the drawing helpers skip invalid ones.
	'pure bool is_bitmap_valid(BitmapID p_bitmap)',
	--- Draw the p_source region of the bitmap at p_pos turned towards p_dir (text running down uses it), tinted by p_modulate.
	'pure void draw_bitmap(BitmapID p_bitmap, const Point &p_pos, const Rect &p_source, Direction p_dir, const Color &p_modulate)',
	--- Draw the whole bitmap at p_pos turned towards p_dir, tinted.
	'pure void draw_bitmap(BitmapID p_bitmap, const Point &p_pos, Direction p_dir, const Color &p_modulate)',
	--- Draw the p_source region of the bitmap at p_pos, tinted (the glyphs of text come this way).
	'pure void draw_bitmap(BitmapID p_bitmap, const Point &p_pos, const Rect &p_source, const Color &p_modulate)',
	--- Draw the whole bitmap with its corner at p_pos, tinted.
	'pure void draw_bitmap(BitmapID p_bitmap, const Point &p_pos, const Color &p_modulate)',
	--- Draw a line p_width pixels wide with opacity p_alpha (0 to 255).
	'pure void draw_line(const Point &p_from, const Point &p_to, const Color &p_color, int p_width, int p_alpha)',
	--- Fill the ellipse inscribed in the box of the two corners; the base draws it with `draw_fill_rect`, one span per column.
	'void draw_circle(const Point &p_from, const Point &p_to, const Color &p_color)',
	--- Cover p_dest with copies of the p_source region on a grid anchored at p_origin; the base draws them with `draw_bitmap`.
	'void draw_tiled_bitmap_region(BitmapID p_bitmap, const Rect &p_source, const Rect &p_dest, const Point &p_origin, const Color &p_modulate)',
	--- Cover p_dest with copies of the bitmap anchored at p_dest's corner; the base calls the form with an origin.
	'void draw_tiled_bitmap(BitmapID p_bitmap, const Rect &p_dest, const Color &p_modulate)',
	--- Cover p_dest with copies of the whole bitmap on a grid anchored at p_origin, each cut to p_dest.
	'pure void draw_tiled_bitmap(BitmapID p_bitmap, const Rect &p_dest, const Point &p_origin, const Color &p_modulate)',
	--- Return the bitmap's size in pixels, (0, 0) for an invalid id.
	'pure Point get_bitmap_size(BitmapID p_bitmap)',
	--- Free the bitmap; its id names nothing afterwards.
	'pure void remove_bitmap(BitmapID p_bitmap)',
	--- Draw text from p_pos on the base line towards p_dir, within p_clip_width pixels when 0 or more; the base draws the font's glyphs with `draw_bitmap`.
	'void draw_text(FontID p_font, const Point &p_pos, const String &p_text, Direction p_dir, const Color &p_color, int p_clip_width)',
	--- Draw text left to right; the base calls the form with a direction.
	'void draw_text(FontID p_font, const Point &p_pos, const String &p_text, const Color &p_color, int p_clip_width)',
	--- Draw one character with p_pos on the base line; the base draws its glyph.
	'void draw_char(FontID p_font, const Point &p_pos, String::CharType p_char, const Color &p_color)',
	--- Return the character's advance in pixels: 0 when the font lacks it, -1 for an invalid font.
	'int get_font_char_width(FontID p_font, String::CharType p_char)',
	--- Return the text's width in pixels; the base adds up the characters' advances.
	'int get_font_string_width(FontID p_font, const String &p_text)',
	--- Return the font's line height in pixels.
	'int get_font_height(FontID p_font)',
	--- Return the font's height above the base line in pixels.
	'int get_font_ascent(FontID p_font)',
	--- Return the font's depth below the base line in pixels.
	'int get_font_descent(FontID p_font)',
	--- Make an empty font and return its id, -1 when none can be made; the base keeps up to 32 bitmap fonts.
	'FontID create_font(int p_height, int p_ascent)',
	--- Return true when the id names a font of this painter.
	'bool is_font_valid(FontID p_font)',
	--- Free the font's glyphs; its bitmaps stay.
	'void erase_font(FontID p_font)',
	--- Remove every bitmap the font's glyphs use, then erase the font.
	'void erase_font_and_bitmaps(FontID p_font)',
	--- Give the font the glyph for p_char: the p_glyph region of the bitmap, moved down p_valign pixels.
	'void font_add_char(FontID p_font, String::CharType p_char, BitmapID p_bitmap, const Rect &p_glyph, int p_valign)',
	--- Called by `Window:update()`: present the whole display.
	'pure void update_screen()',
	--- Called by `check_for_updates` after each area it redrew: present p_rect of the display.
	'pure void update_screen_rect(const Rect &p_rect)',
	--- Return the display's size in pixels; windows keep to it and centre on it.
	'pure Point get_display_size()',
	--- Move the mouse cursor to p_pos (pixels).
	'pure void set_cursor_pos(const Point &p_pos, bool p_flag)',
	--- Return the number of full-screen modes.
	'pure int get_fullscreen_mode_count()',
	--- Return the size of full-screen mode p_mode in pixels.
	'pure Point get_fullscreen_mode(int p_mode)',
	--- Switch to full-screen mode p_mode, or back to a window.
	'pure void set_fullscreen(bool p_fullscreen, int p_mode)',
	--- Return true in full-screen mode.
	'pure bool is_fullscreen()',
	--- Set the key repeat's first delay and its interval, in milliseconds.
	'pure void set_key_repeat(int p_first, int p_second)',
	--- Return the key repeat interval in milliseconds.
	'pure int get_key_repeat_rate()',
	--- Return the key repeat's first delay in milliseconds.
	'pure int get_key_repeat_delay()',
	--- Set the display window's icon.
	'pure void set_window_icon(BitmapID p_bitmap)',
	--- Show or hide the mouse cursor.
	'pure void set_cursor_visible(bool p_visible)',
	--- Set the cursor shown where no frame has its own, with its hot spot in pixels.
	'pure void set_default_cursor_bitmap(BitmapID p_bitmap, const Point &p_hotspot)',
	--- Called as the mouse moves over frames: show this cursor (-1: the default one) with its hot spot.
	'pure void set_cursor_bitmap(BitmapID p_bitmap, const Point &p_hotspot)',
	--- Set the display window's title and short title.
	'pure void set_display_title(const String &p_first, const String &p_second)',
}

return {
	['GUI::Skin'] = {
		constructors = { '(int p_stylebox_max, int p_constant_max, int p_bitmap_max, int p_font_max, int p_color_max)' },
		--- Called at the end of every `set_default`, after the default entries are written: add the skin's own entries. The constructor's `set_default` runs before the Lua class is attached, so call `set_default()` again to have them from the start.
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
			--- Called by windows and widgets for a repeating timer of p_interval_ms milliseconds: return its id (-1 when none can be made). p_callback is an engine method value a script cannot call itself: hand it to another timer service's `create_timer` (a `GUI_Timer`'s), which fires it.
			'pure TimerID create_timer(const Method &p_callback, int p_interval_ms)',
			--- Called to stop a timer (also while a window is freed, so its errors are printed, not raised); ignore an id that is not running.
			'pure void remove_timer(TimerID p_timer)',
			--- Return the timer's interval in milliseconds.
			'pure int get_interval(TimerID p_timer)',
			--- Set the timer's interval in milliseconds, from after its next firing on.
			'pure void change_timer_interval(TimerID p_timer, int p_interval_ms)',
			--- Return the clock in milliseconds; it may wrap at 2^32.
			'pure unsigned int get_tick_ms()',
		},
		-- Windows, lists and script timers stop their timers as they are
		-- destroyed, where a raised error would end the program.
		no_raise = { 'remove_timer' },
	},

	-- No constructor: scripts reach the file system's own path rules only.
	['GUI::FileSystem'] = {
		overrides = {
			--- Called by the file dialog: return the directory's path from the root. The base enters it, reads the current directory and goes back.
			'String get_abs_dir_path(const String &p_dir)',
			--- Called by the file dialog: return the file's path from the root. The base resolves its directory part as above and adds "/" and the name.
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
			--- Called for where the value sits between min and max, 0 to 1 (sliders and scroll bars place their grabber by it); the base computes it from `get`, `get_min` and `get_max`.
			'double get_unit_value()',
			--- Called as a slider or scroll bar is dragged, with the fraction 0 to 1; the base places the value there, rounded to the step, through `set`.
			'void set_unit_value(double p_unit)',
			--- Called for the value as text (spin boxes, progress bars, value labels); the base gives it with as many decimals as the step has (at most 4).
			'String get_as_text()',
		},
		base_calls = { 'get_unit_value', 'set_unit_value', 'get_as_text' },
	},

	['GUI::Window'] = {
		constructors = {
			'(Window *p_parent, GUI::Window::Mode p_mode, GUI::Window::SizeMode p_size_mode)',
			'(Painter *p_painter, Timer *p_timer = NULL, Skin *p_skin)',
		},
		-- The reference finds this text by the signature alone, for the frames
		-- of this table too: it speaks of both.
		--- Called when the skin's entries changed (`Window:skin_changed`): on a window, after its frames
		--- and child windows took them and before `skin_changed_signal`; on a frame, for it to take them
		--- again (a container passes it on to its children).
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
