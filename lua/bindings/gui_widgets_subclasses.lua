-- The script subclasses of gui_widgets.pkg, read by bindings_generator.lua
-- (the format is described in core_types_subclasses.lua).

-- The virtual methods a widget's script subclass may route to Lua, by name,
-- with the engine's signatures.
local signatures = {
	stylebox = 'const GUI::StyleBox &stylebox(int p_index)',
	check_minimum_size = 'void check_minimum_size()',
	get_cursor = 'BitmapID get_cursor(const GUI::Point &p_pos, GUI::Point *r_hotspot)',
	set_cursor = 'void set_cursor(BitmapID p_bitmap, const GUI::Point &p_hotspot)',
	get_tooltip = 'String get_tooltip(const GUI::Point &p_pos)',
	adjust_minimum_size = 'void adjust_minimum_size()',
	update = 'void update()',
	set_minimum_size = 'void set_minimum_size(const GUI::Point &p_size)',
	get_minimum_size = 'GUI::Point get_minimum_size()',
	resize = 'void resize(const GUI::Point &p_new_size)',
	get_child_at_pos = 'GUI::Frame *get_child_at_pos(const GUI::Point &p_pos, const GUI::Point &p_size, GUI::Point *r_local)',
	resize_tree = 'void resize_tree(const GUI::Point &p_new_size)',
	draw = 'void draw(const GUI::Point &p_pos, const GUI::Point &p_size, const GUI::Rect &p_exposed)',
	mouse_button = 'void mouse_button(const GUI::Point &p_pos, int p_button, bool p_pressed, int p_modifier_mask)',
	mouse_doubleclick = 'void mouse_doubleclick(const GUI::Point &p_pos, int p_modifier_mask)',
	mouse_motion = 'void mouse_motion(const GUI::Point &p_pos, const GUI::Point &p_motion, int p_button_mask)',
	key = 'bool key(unsigned long p_unicode, unsigned long p_scancode, bool p_pressed, bool p_repeat, int p_modifier_mask)',
	mouse_enter = 'void mouse_enter()',
	mouse_leave = 'void mouse_leave()',
	focus_enter = 'void focus_enter()',
	focus_leave = 'void focus_leave()',
	window_hid = 'void window_hid()',
	skin_changed = 'void skin_changed()',
	get_global_pos = 'GUI::Point get_global_pos()',
	next_in_focus = 'GUI::Frame *next_in_focus(GUI::Frame *p_from)',
	prev_in_focus = 'GUI::Frame *prev_in_focus(GUI::Frame *p_from)',
	set_window = 'void set_window(GUI::Window *p_window)',
	set_parent = 'void set_parent(GUI::Container *p_parent)',
	get_parent = 'GUI::Container *get_parent()',
	get_type = 'String get_type()',
	-- a button's
	pressed = 'void pressed()',
	toggled = 'void toggled(bool p_pressed)',
	-- a range owner's and a spin box's
	range_changed = 'void range_changed()',
	value_changed = 'void value_changed(double p_value)',
	range_ptr_changed = 'void range_ptr_changed()',
	-- a file dialog's
	ignore_filter = 'bool ignore_filter()',
	file_selected = 'void file_selected(String p_name)',
}

-- The signatures of the names given, in their order.
local function pick(...)
	local list = {}
	for _, name in ipairs({ ... }) do
		table.insert(list, (assert(signatures[name], name)))
	end
	return list
end

-- Lists most widgets share: the frame's sizing, cursor and tooltip
-- methods, and its tree and focus methods.
local sizing = { 'check_minimum_size', 'get_cursor', 'set_cursor', 'get_tooltip', 'adjust_minimum_size', 'update', 'set_minimum_size', 'get_minimum_size' }
local tree_and_focus = { 'get_global_pos', 'next_in_focus', 'prev_in_focus', 'set_window', 'set_parent', 'get_parent' }

local function names(...)
	local list = {}
	for _, part in ipairs({ ... }) do
		if type(part) == 'table' then
			for _, name in ipairs(part) do
				table.insert(list, name)
			end
		else
			table.insert(list, part)
		end
	end
	return list
end

local function overrides(...)
	return pick(unpack(names(...)))
end

-- A button's: what its click and focus leave to the frame.
local button_overrides = overrides(sizing, 'resize', 'get_child_at_pos', 'resize_tree', 'mouse_doubleclick', 'mouse_motion', 'focus_enter', 'window_hid', 'skin_changed', tree_and_focus)
-- A widget's that draws and handles all of its input itself.
local every_widget_method = { 'resize', 'get_child_at_pos', 'resize_tree', 'draw', 'mouse_button', 'mouse_doubleclick', 'mouse_motion', 'key', 'mouse_enter', 'mouse_leave', 'focus_enter', 'focus_leave', 'window_hid', 'skin_changed' }
-- A drop-down button's: a button's less resize.
local drop_down_overrides = overrides(sizing, 'get_child_at_pos', 'resize_tree', 'mouse_doubleclick', 'mouse_motion', 'focus_enter', 'window_hid', 'skin_changed', tree_and_focus)

return {
	-- Scripts cannot make one: the base calls reach a button's own.
	BaseButton = {
		overrides = overrides('get_type', 'pressed', 'toggled'),
		base_calls = { 'pressed', 'toggled', 'get_type' },
	},

	Button = {
		constructors = { '(BitmapID p_icon)', '(const String &p_text, BitmapID p_icon)' },
		overrides = overrides('stylebox', sizing, 'resize', 'get_child_at_pos', 'resize_tree', 'mouse_doubleclick', 'mouse_motion', 'focus_enter', 'window_hid', 'skin_changed', tree_and_focus, 'get_type'),
		base_calls = { 'get_type', 'stylebox' },
	},

	ArrowButton = {
		constructors = { '(int p_dir, bool p_no_minsize)' },
		overrides = button_overrides,
	},

	Icon = {
		constructors = { '(BitmapID p_bitmap)' },
		overrides = overrides(sizing, 'resize', 'get_child_at_pos', 'resize_tree', 'mouse_button', 'mouse_doubleclick', 'mouse_motion', 'key', 'mouse_enter', 'mouse_leave', 'focus_enter', 'focus_leave', 'window_hid', 'skin_changed', tree_and_focus, 'get_type'),
		base_calls = { 'get_type' },
	},

	TabBar = {
		constructors = { '()' },
		overrides = overrides(sizing, 'resize', 'get_child_at_pos', 'resize_tree', 'mouse_doubleclick', 'mouse_motion', 'mouse_enter', 'mouse_leave', 'focus_enter', 'focus_leave', 'window_hid', 'skin_changed', tree_and_focus),
	},

	WindowTop = {
		constructors = { '(const String &p_text)' },
		overrides = overrides(sizing, 'resize', 'get_child_at_pos', 'resize_tree', 'mouse_button', 'mouse_doubleclick', 'key', 'mouse_enter', 'mouse_leave', 'focus_enter', 'focus_leave', 'window_hid', 'skin_changed', tree_and_focus, 'get_type'),
	},

	-- The label is the frames' class: this table binds only its subclass.
	Label = {
		bound_elsewhere = { delete = true },
		constructors = { '(const String &p_text, int p_align)' },
		overrides = overrides(sizing, every_widget_method, tree_and_focus, 'get_type'),
		base_calls = { 'get_type' },
	},

	CustomLabel = {
		constructors = { '(const String &p_text, int p_align)', '(int p_skin_font, const String &p_text, int p_align)' },
		overrides = overrides(sizing, every_widget_method, tree_and_focus),
	},

	RangeOwner = {
		constructors = { '()' },
		overrides = overrides(sizing, every_widget_method, tree_and_focus, 'get_type', 'range_changed', 'value_changed', 'range_ptr_changed'),
		base_calls = { 'range_changed', 'value_changed', 'range_ptr_changed' },
	},

	ProgressBar = {
		constructors = { '()' },
		overrides = overrides(sizing, 'resize', 'get_child_at_pos', 'resize_tree', 'mouse_button', 'mouse_doubleclick', 'mouse_motion', 'key', 'mouse_enter', 'mouse_leave', 'focus_enter', 'focus_leave', 'window_hid', 'skin_changed', tree_and_focus, 'get_type'),
	},

	TextView = {
		constructors = { '(const String &p_text, int p_align)' },
		overrides = overrides(sizing, 'get_child_at_pos', 'resize_tree', 'draw', 'mouse_button', 'mouse_doubleclick', 'mouse_motion', 'key', 'mouse_enter', 'mouse_leave', 'focus_enter', 'focus_leave', 'window_hid', 'skin_changed', tree_and_focus, 'get_type'),
		base_calls = { 'get_type' },
	},

	ScrollBar = {
		constructors = { '(int p_orientation)' },
		overrides = overrides(sizing, 'get_child_at_pos', 'resize_tree', 'mouse_doubleclick', 'mouse_enter', 'mouse_leave', 'focus_enter', 'focus_leave', 'window_hid', 'skin_changed', tree_and_focus),
	},

	UpDown = {
		constructors = { '()' },
		overrides = overrides(sizing, 'get_child_at_pos', 'resize_tree', 'mouse_doubleclick', 'mouse_motion', 'key', 'mouse_enter', 'mouse_leave', 'focus_enter', 'focus_leave', 'window_hid', 'skin_changed', tree_and_focus),
	},

	List = {
		constructors = { '()' },
		overrides = overrides(sizing, 'get_child_at_pos', 'resize_tree', 'mouse_enter', 'mouse_leave', 'focus_enter', 'focus_leave', 'window_hid', 'skin_changed', tree_and_focus, 'get_type'),
		base_calls = { 'get_type' },
	},

	Tree = {
		constructors = { '(int p_columns)' },
		overrides = overrides(sizing, 'get_child_at_pos', 'resize_tree', 'mouse_motion', 'key', 'mouse_enter', 'mouse_leave', 'focus_enter', 'focus_leave', 'window_hid', 'skin_changed', tree_and_focus, 'get_type'),
	},

	CheckButton = {
		constructors = { '(BitmapID p_icon)', '(const String &p_text, BitmapID p_icon)' },
		overrides = button_overrides,
	},

	MenuButton = {
		constructors = { '(BitmapID p_icon, bool p_has_check)', '(const String &p_text, BitmapID p_icon, bool p_has_check)' },
		overrides = button_overrides,
	},

	Slider = {
		constructors = { '(int p_orientation)' },
		overrides = overrides(sizing, 'get_child_at_pos', 'resize_tree', 'mouse_doubleclick', 'mouse_enter', 'mouse_leave', 'focus_enter', 'focus_leave', 'window_hid', 'skin_changed', tree_and_focus, 'get_type'),
	},

	WindowButton = {
		constructors = { '(int p_mode)' },
		overrides = button_overrides,
	},

	ComboBox = {
		constructors = { '(int p_mode)' },
		overrides = overrides(sizing, 'mouse_enter', 'mouse_leave', 'focus_enter', 'focus_leave', 'window_hid', 'get_global_pos', 'next_in_focus', 'prev_in_focus', 'set_parent', 'get_parent'),
	},

	OptionBox = {
		constructors = { '(const String &p_text, BitmapID p_bitmap_ID)' },
		overrides = drop_down_overrides,
	},

	FileDialog = {
		constructors = { '(GUI::Window *p_parent)' },
		overrides = overrides('skin_changed', 'ignore_filter', 'file_selected'),
		base_calls = { 'ignore_filter', 'file_selected' },
	},

	MenuBox = {
		constructors = { '(const String &p_text, BitmapID p_bitmap_ID)' },
		overrides = drop_down_overrides,
	},

	-- A menu's behaviour stays the engine's: nothing to override.
	PopUpMenu = {
		constructors = { '(GUI::Window *p_parent)' },
	},

	SpinBox = {
		constructors = { '()' },
		overrides = overrides(sizing, 'resize', 'mouse_enter', 'mouse_leave', 'focus_enter', 'focus_leave', 'window_hid', 'get_global_pos', 'next_in_focus', 'prev_in_focus', 'set_parent', 'get_parent', 'range_changed', 'value_changed', 'range_ptr_changed'),
		base_calls = { 'range_changed', 'value_changed', 'range_ptr_changed' },
	},
}
