// What the GUI widget tables bind besides the engine's own methods: the
// menu bar scripts may create, the calls that hand a script's value over
// to the engine, and the tree's selection query.
#pragma once

#include "lua/bindings/gui_frames_helpers.h"
#include "gui/base/file_system.h"
#include "gui/base/frame.h"
#include "gui/bundles/file_dialog.h"
#include "gui/bundles/margin_group.h"
#include "gui/bundles/scroll_box.h"
#include "gui/bundles/tab_box.h"
#include "gui/bundles/window_box.h"
#include "gui/widgets/range.h"
#include "gui/widgets/range_owner.h"
#include "gui/widgets/spin_box.h"
#include "gui/widgets/tree.h"
#include "gui/widgets/tree_item.h"

struct lua_State;

namespace GUI {

// A menu bar holds nothing yet: scripts can make one and free it.
class MenuBar {
public:
	MenuBar() {}
};

} // namespace GUI

// A value the engine takes to own (a range or file system given with
// p_own, a frame put into a container) is freed by its new owner: the
// userdata at p_index leaves Lua's care, so collecting it frees nothing
// twice. A value Lua does not own is left as it is.
void script_give_to_engine(lua_State *p_state, int p_index);

void script_range_owner_set_range(GUI::RangeOwner *p_self, lua_State *p_state, GUI::RangeBase *p_range, bool p_own);
void script_spin_box_set_range(GUI::SpinBox *p_self, lua_State *p_state, GUI::RangeBase *p_range, bool p_own);
void script_tree_item_set_range(GUI::TreeItem *p_self, lua_State *p_state, int p_column, GUI::RangeBase *p_range, bool p_own);
void script_file_dialog_set_custom_filesystem(GUI::FileDialog *p_self, lua_State *p_state, GUI::FileSystem *p_fs, bool p_own);
void script_tab_box_add_frame(GUI::TabBox *p_self, lua_State *p_state, const String &p_name, GUI::Frame *p_frame, bool p_front);
void script_window_box_add_frame(GUI::WindowBox *p_self, lua_State *p_state, GUI::Frame *p_frame, int p_stretch_ratio);
void script_margin_group_add_frame(GUI::MarginGroup *p_self, lua_State *p_state, GUI::Frame *p_frame, int p_stretch_ratio);
void script_scroll_box_set_frame(GUI::ScrollBox *p_self, lua_State *p_state, GUI::Frame *p_frame);

// Tree:get_selected([item, column]): whether a selected cell follows the
// given one (from the start without one), then its item (nil for none) and
// its column. An item of another tree finds nothing.
int Tree_get_selected(lua_State *p_state);
