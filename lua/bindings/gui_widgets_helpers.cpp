/*
 * Carries script calls over to the GUI's range, container, dialog and tree classes. Where a value
 * changes hands, its entry leaves tolua++'s collection table first and the engine's method
 * receives it second, so Lua's collector and the new owner never both hold it. The selection query
 * checks its own arguments on the Lua stack and pushes three results.
 */
#include "lua/bindings/gui_widgets_helpers.h"

#include "lua/bindings/binding_support.h"

void script_give_to_engine(lua_State *p_state, int p_index) {
	if (!lua_isuserdata(p_state, p_index))
		return;
	// A tolua++ userdata is a box holding the object's address, and that address is the key in the
	// table below.
	void *object = *static_cast<void **>(lua_touserdata(p_state, p_index));
	lua_pushstring(p_state, "tolua_gc");
	lua_rawget(p_state, LUA_REGISTRYINDEX);
	// Assigning nil removes the object's entry, so the collector finds nothing to free; with no
	// entry there, the assignment changes nothing.
	if (lua_istable(p_state, -1)) {
		lua_pushlightuserdata(p_state, object);
		lua_pushnil(p_state);
		lua_rawset(p_state, -3);
	}
	// Takes off the table, or the nil found in its place, leaving the stack at its former height.
	lua_pop(p_state, 1);
}

// The argument positions below count self as 1.

void script_range_owner_set_range(GUI::RangeOwner *p_self, lua_State *p_state, GUI::RangeBase *p_range, bool p_own) {
	if (p_own && p_range)
		script_give_to_engine(p_state, 2);
	p_self->set_range(p_range, p_own);
}

void script_spin_box_set_range(GUI::SpinBox *p_self, lua_State *p_state, GUI::RangeBase *p_range, bool p_own) {
	if (p_own && p_range)
		script_give_to_engine(p_state, 2);
	p_self->set_range(p_range, p_own);
}

void script_tree_item_set_range(GUI::TreeItem *p_self, lua_State *p_state, int p_column, GUI::RangeBase *p_range, bool p_own) {
	// The column sits at 2, which moves the range to 3.
	if (p_own && p_range)
		script_give_to_engine(p_state, 3);
	p_self->set_range(p_column, p_range, p_own);
}

void script_file_dialog_set_custom_filesystem(GUI::FileDialog *p_self, lua_State *p_state, GUI::FileSystem *p_fs, bool p_own) {
	if (p_own && p_fs)
		script_give_to_engine(p_state, 2);
	p_self->set_custom_filesystem(p_fs, p_own);
}

void script_tab_box_add_frame(GUI::TabBox *p_self, lua_State *p_state, const String &p_name, GUI::Frame *p_frame, bool p_front) {
	script_give_to_engine(p_state, 3);
	p_self->add_frame(p_name, p_frame, p_front);
}

void script_window_box_add_frame(GUI::WindowBox *p_self, lua_State *p_state, GUI::Frame *p_frame, int p_stretch_ratio) {
	script_give_to_engine(p_state, 2);
	p_self->add_frame(p_frame, p_stretch_ratio);
}

void script_margin_group_add_frame(GUI::MarginGroup *p_self, lua_State *p_state, GUI::Frame *p_frame, int p_stretch_ratio) {
	script_give_to_engine(p_state, 2);
	p_self->add_frame(p_frame, p_stretch_ratio);
}

void script_scroll_box_set_frame(GUI::ScrollBox *p_self, lua_State *p_state, GUI::Frame *p_frame) {
	script_give_to_engine(p_state, 2);
	p_self->set_frame(p_frame);
}

// Whether p_item hangs under p_tree's root: the search goes on from an
// item of this tree only, as it reads as many cells of it as the tree has
// columns.
static bool is_item_of(GUI::Tree *p_tree, GUI::TreeItem *p_item) {
	GUI::TreeItem *top = p_item;
	while (top->get_parent())
		top = top->get_parent();
	return top == p_tree->get_root_item();
}

int Tree_get_selected(lua_State *p_state) {
	tolua_Error error;
	if (!tolua_isusertype(p_state, 1, "GUI::Tree", 0, &error) ||
			!tolua_isusertype(p_state, 2, "GUI::TreeItem", 1, &error) ||
			!tolua_isnumber(p_state, 3, 1, &error) ||
			!tolua_isnoobj(p_state, 4, &error)) {
		tolua_error(p_state, "#ferror in function 'get_selected'.", &error);
		return 0;
	}
	GUI::Tree *self = static_cast<GUI::Tree *>(tolua_tousertype(p_state, 1, nullptr));
	if (!self) {
		tolua_error(p_state, "invalid 'self' in function 'get_selected'", nullptr);
		return 0;
	}
	GUI::TreeItem *item = static_cast<GUI::TreeItem *>(tolua_tousertype(p_state, 2, nullptr));
	int column = script_integer<int>(tolua_tonumber(p_state, 3, 0));
	bool found = false;
	// A null item skips the ownership test, which would read its parent, and starts the search
	// from the beginning.
	if (!item || is_item_of(self, item))
		found = self->get_selected(item, column);
	else
		item = nullptr;
	lua_pushboolean(p_state, found);
	// A miss gives false, nil and 0, whatever item and column were passed in; a hit gives the cell
	// that get_selected left in both variables.
	tolua_pushusertype(p_state, found ? item : nullptr, "GUI::TreeItem");
	lua_pushnumber(p_state, found ? column : 0);
	return 3;
}
