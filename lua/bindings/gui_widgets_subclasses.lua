-- The script subclasses of gui_widgets.pkg, read by bindings_generator.lua
-- (the format is described in core_types_subclasses.lua).

-- The virtual methods a widget's script subclass may route to Lua, by name:
-- the frame's (from the generator), then those of the widget classes.
local signatures = gui_frame_methods()
-- a button's
--- Called on every completed click of the button, before `pressed_signal`; nothing is expected back. (A window button's closes its window, a menu item's chooses it.)
signatures.pressed = 'void pressed()'
--- Called in toggle mode after each click with the new state (true: on), before `toggled_signal`.
signatures.toggled = 'void toggled(bool p_pressed)'
-- a range owner's and a spin box's
--- Called when the widget's range changed its minimum, maximum, step or page (the widget hears the range's `range_changed_signal`); a range owner is redrawn afterwards.
signatures.range_changed = 'void range_changed()'
--- Called when the widget's range moved its value, with the new value (the widget hears the range's `value_changed_signal`); a range owner is redrawn afterwards, a spin box has already rewritten its text.
signatures.value_changed = 'void value_changed(double p_value)'
--- Called when `set_range` installed another range while the widget sits in a container.
signatures.range_ptr_changed = 'void range_ptr_changed()'
-- a file dialog's
--- Called by the file dialog as it fills its list: return true to keep every file whatever the filters say, false (the base) to apply them.
signatures.ignore_filter = 'bool ignore_filter()'
--- Called when the list's cursor or selection comes to a file, with its name, once the name is in the file-name field; the base does nothing.
signatures.file_selected = 'void file_selected(String p_name)'

-- Lists most widgets share: the frame's sizing, cursor and tooltip
-- methods, and its tree and focus methods.
local sizing = { 'check_minimum_size', 'get_cursor', 'set_cursor', 'get_tooltip', 'adjust_minimum_size', 'update', 'set_minimum_size', 'get_minimum_size' }
local tree_and_focus = { 'get_global_pos', 'next_in_focus', 'prev_in_focus', 'set_window', 'set_parent', 'get_parent' }

-- The names given, lists among them flattened, in their order.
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

-- The signatures of the names given.
local function overrides(...)
	return pick_methods(signatures, names(...))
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
		constructors = { '(GUI::Direction p_dir, bool p_no_minsize)' },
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
		constructors = { '(const String &p_text, GUI::Label::Align p_align)' },
		overrides = overrides(sizing, every_widget_method, tree_and_focus, 'get_type'),
		base_calls = { 'get_type' },
	},

	CustomLabel = {
		constructors = { '(const String &p_text, GUI::Label::Align p_align)', '(int p_skin_font, const String &p_text, GUI::Label::Align p_align)' },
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
		constructors = { '(const String &p_text, GUI::TextView::Align p_align)' },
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
		-- An item that goes (clear, a removed branch) resizes and redraws
		-- its tree from its destructor, where a raised error would end the
		-- program.
		no_raise = { 'check_minimum_size', 'update' },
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
		constructors = { '(GUI::WindowButton::Mode p_mode)' },
		overrides = button_overrides,
	},

	ComboBox = {
		constructors = { '(GUI::ComboBox::Mode p_mode)' },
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
