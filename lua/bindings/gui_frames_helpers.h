// What the GUI module's frames and containers bind besides the toolkit's own
// methods: the value types' small operations, the forms of frame calls that
// leave out a result, a container's child iterator as a value of the module,
// the file-system creator as a call, and the painter's XPM loader over a Lua
// table of lines.
#pragma once

#include "gui/base/container.h"
#include "gui/base/file_system.h"
#include "gui/base/frame.h"
#include "gui/base/painter.h"
#include "gui/base/types.h"
#include "gui/base/window.h"
#include "gui/containers/box_container.h"
#include "gui/containers/center_container.h"
#include "gui/containers/fixed_container.h"
#include "gui/containers/grid_container.h"
#include "gui/containers/scroll_container.h"
#include "gui/containers/stack_container.h"
#include "gui/widgets/tree_item.h"

struct lua_State;

namespace GUI {
// Scripts walk a container's children with this value: first_child, then
// next_child until it is at the end.
typedef Container::ChildIterator ChildIterator;
// The tree cell's kinds, which scripts reach at the module's level: the
// name the module's enumeration has, so that set_cell_mode takes only them.
typedef TreeItem::CellMode CellMode;
} // namespace GUI

// point * n and point / n: the point scaled by a whole number, and divided
// by one, as a point Lua owns; a division by 0 is reported and gives (0, 0).
int gui_point_mul(lua_State *p_state);
int gui_point_div(lua_State *p_state);
// The point with x and y exchanged: a width and height turned across.
GUI::Point gui_point_swap_xy(const GUI::Point *p_self);

// True when p_point lies in the rectangle: from pos up to, not including,
// pos + size.
bool gui_rect_has_point(const GUI::Rect *p_self, const GUI::Point &p_point);
// The same as has_no_area: nothing would be drawn in it.
bool gui_rect_no_area(const GUI::Rect *p_self);

// The colour's value: its brightest component, 0 to 255.
int gui_color_get_v(const GUI::Color *p_self);

// The frame's cursor at p_pos, without its hot spot.
GUI::BitmapID gui_frame_get_cursor(GUI::Frame *p_self, const GUI::Point &p_pos);
// The tooltip the frame shows wherever no part of it has its own.
String gui_frame_get_own_tooltip(GUI::Frame *p_self);

// The frame the iterator stands on (null at the end), and whether it is at
// the end.
GUI::Frame *gui_child_iterator_get(const GUI::ChildIterator *p_self);
bool gui_child_iterator_end(const GUI::ChildIterator *p_self);

// A new file system from the toolkit's creator, which the script owns; null
// after a report when no creator is installed.
GUI::FileSystem *gui_file_system_create();

// Painter:load_xpm(lines): the XPM image in the table of lines (its array
// part, as many lines as its length; anything but a string counts as a
// missing line), as a new bitmap; the loader's result, negative when it
// refuses the data.
int gui_painter_load_xpm(lua_State *p_state);

// A frame put into a container, or made a window's root frame, belongs to
// its holder, which frees it: the frame's userdata (argument 2, after self)
// leaves Lua's care once the holder has taken it, so that collecting a frame
// a script made as Lua's own frees nothing twice. A frame the holder refuses
// stays as it was.
GUI::Container::Element *gui_box_add_frame(GUI::BoxContainer *p_self, lua_State *p_state, GUI::Frame *p_frame, int p_stretch_ratio = 0);
GUI::Container::Element *gui_fixed_add_frame(GUI::FixedContainer *p_self, lua_State *p_state, GUI::Frame *p_frame, const GUI::Point &p_pos = GUI::Point(),
		const GUI::Point &p_size = GUI::Point());
GUI::Container::Element *gui_grid_add_frame(GUI::GridContainer *p_self, lua_State *p_state, GUI::Frame *p_frame, bool p_expand_h = false, bool p_expand_v = false);
GUI::Container::Element *gui_stack_add_frame(GUI::StackContainer *p_self, lua_State *p_state, GUI::Frame *p_frame, bool p_raise = false);
void gui_scroll_set_frame(GUI::ScrollContainer *p_self, lua_State *p_state, GUI::Frame *p_frame);
void gui_center_set_frame(GUI::CenterContainer *p_self, lua_State *p_state, GUI::Frame *p_frame);
void gui_window_set_root_frame(GUI::Window *p_self, lua_State *p_state, GUI::Container *p_frame);

// The element a container lists is the container's: it frees the element
// when the frame leaves it, and reads the element's links. A script may read
// it and set its rect; a write of its frame, next or prev is reported and
// changes nothing, and so is a delete, and Lua's collector leaves it to the
// container (an element a script's create_new_element gave, say). An
// element no container lists is the script's, fields and all.
#define TOLUA_DISABLE_tolua_set_GUI__Container__Element_frame_ptr
#define TOLUA_DISABLE_tolua_set_GUI__Container__Element_next_ptr
#define TOLUA_DISABLE_tolua_set_GUI__Container__Element_prev_ptr
int tolua_set_GUI__Container__Element_frame_ptr(lua_State *p_state);
int tolua_set_GUI__Container__Element_next_ptr(lua_State *p_state);
int tolua_set_GUI__Container__Element_prev_ptr(lua_State *p_state);

// Found by argument-dependent lookup from script_delete and script_collect
// (binding_support.h), beside their overloads for other classes.
namespace GUI {
bool script_delete_refused(const Container::Element *p_element);
inline bool script_collect_postponed(const Container::Element *p_element, void *, void (*)(void *)) {
	return p_element->holder != nullptr;
}
} // namespace GUI
