/*
 * Implements the hand-written script side of the GUI's points, rectangles, colours, frames,
 * containers and painter. Functions that return int to Lua read their arguments off its stack and
 * return how many values they pushed; the others take typed C++ arguments. Adding or setting a
 * frame calls the container or window first and hands the frame to the engine only once it is seen
 * to be held there. An element's holder decides what a script may do with it: while it is set,
 * field writes and deletes are refused with a report.
 */
#include "lua/bindings/gui_frames_helpers.h"

#include <climits>
#include <string>

#include "lua/bindings/binding_support.h"
#include "lua/bindings/gui_widgets_helpers.h"
#include "lua/bindings/signal_arguments.h"
#include "os/memory.h"
#include "types/error_macros.h"

#include "tolua++.h"

// The point and the whole number of an operator's call, or false after the
// argument error of p_function.
static bool point_operands(lua_State *p_state, const char *p_function, const char *p_self_error, const GUI::Point **r_point, int *r_number) {
	// A fraction in the script's number is cut off toward zero: 2.9 becomes 2 and 0.5 becomes 0.
	tolua_Error error;
	if (!tolua_isusertype(p_state, 1, "const GUI::Point", 0, &error) || !tolua_isnumber(p_state, 2, 0, &error) ||
			!tolua_isnoobj(p_state, 3, &error)) {
		tolua_error(p_state, p_function, &error);
		return false;
	}
	*r_point = static_cast<const GUI::Point *>(tolua_tousertype(p_state, 1, nullptr));
	*r_number = int(tolua_tonumber(p_state, 2, 0));
	// tolua++ lets nil through its type test and turns it into a null pointer, so the test above
	// is not enough for the operators, which read the point's fields.
	if (!*r_point) {
		tolua_error(p_state, p_self_error, nullptr);
		return false;
	}
	return true;
}

// The point is copied into pool memory because the callers pass a temporary that ends with their
// return statement.
static int push_point(lua_State *p_state, const GUI::Point &tolua_ret) {
	push_signal_copy(p_state, pool_new((GUI::Point)(tolua_ret)), "GUI::Point");
	return 1;
}

int gui_point_mul(lua_State *p_state) {
	const GUI::Point *point;
	int factor;
	if (!point_operands(p_state, "#ferror in function 'mul'.", "invalid 'self' in function 'mul'", &point, &factor))
		return 0;
	// The product is formed in 64 bits, before saturate narrows it: 100000 times 100000 is
	// 10000000000, which a 32-bit int cannot hold.
	return push_point(p_state, GUI::Point(GUI::saturate(Sint64(point->x) * factor), GUI::saturate(Sint64(point->y) * factor)));
}

// The quotient is cut toward zero: a coordinate of -7 divided by 2 gives -3, not -4.
int gui_point_div(lua_State *p_state) {
	const GUI::Point *point;
	int divisor;
	if (!point_operands(p_state, "#ferror in function 'div'.", "invalid 'self' in function 'div'", &point, &divisor))
		return 0;
	// A zero divisor gives the script a default point and a report, not a Lua error. A divisor of
	// 0.5 ends here too, as point_operands has already cut it to 0.
	if (divisor == 0) {
		REPORT("Condition ' p_divisor == 0 ' failed. returned: GUI::Point()");
		return push_point(p_state, GUI::Point());
	}
	// In 64 bits: the most negative int divided by -1 has no int.
	return push_point(p_state, GUI::Point(GUI::saturate(Sint64(point->x) / divisor), GUI::saturate(Sint64(point->y) / divisor)));
}

GUI::Point gui_point_swap_xy(const GUI::Point *p_self) {
	return GUI::Point(p_self->y, p_self->x);
}

// The left and top edges count as inside, the right and bottom ones do not: with pos.x 10 and
// size.x 5, x from 10 to 14 is in and 15 is out. A size of zero or less holds no point. The sums
// are taken in 64 bits so that a rectangle near the largest int does not wrap.
bool gui_rect_has_point(const GUI::Rect *p_self, const GUI::Point &p_point) {
	return Sint64(p_point.x) >= p_self->pos.x && Sint64(p_point.y) >= p_self->pos.y &&
			Sint64(p_point.x) < Sint64(p_self->pos.x) + p_self->size.x && Sint64(p_point.y) < Sint64(p_self->pos.y) + p_self->size.y;
}

bool gui_rect_no_area(const GUI::Rect *p_self) {
	return p_self->has_no_area();
}

// The greatest of the three channels: r 10, g 200, b 30 gives 200.
int gui_color_get_v(const GUI::Color *p_self) {
	int v = p_self->r;
	if (p_self->g > v)
		v = p_self->g;
	if (p_self->b > v)
		v = p_self->b;
	return v;
}

GUI::BitmapID gui_frame_get_cursor(GUI::Frame *p_self, const GUI::Point &p_pos) {
	return p_self->get_cursor(p_pos, nullptr);
}

String gui_frame_get_own_tooltip(GUI::Frame *p_self) {
	return p_self->get_tooltip(GUI::Point());
}

GUI::Frame *gui_child_iterator_get(const GUI::ChildIterator *p_self) {
	return p_self->frame;
}

bool gui_child_iterator_end(const GUI::ChildIterator *p_self) {
	return p_self->element == nullptr;
}

GUI::FileSystem *gui_file_system_create() {
	FAIL_IF_V(!GUI::FileSystem::has_instance_func(), nullptr);
	return GUI::FileSystem::instance_func();
}

int gui_painter_load_xpm(lua_State *p_state) {
	tolua_Error error;
	if (!tolua_isusertype(p_state, 1, "GUI::Painter", 0, &error) || !tolua_istable(p_state, 2, 0, &error) ||
			!tolua_isnoobj(p_state, 3, &error)) {
		tolua_error(p_state, "#ferror in function 'load_xpm'.", &error);
		return 0;
	}
	GUI::Painter *self = static_cast<GUI::Painter *>(tolua_tousertype(p_state, 1, nullptr));
	if (!self) {
		tolua_error(p_state, "invalid 'self' in function 'load_xpm'", nullptr);
		return 0;
	}
	// An empty table gives a count of 0: nothing is allocated and the loader is called with a null
	// array.
	size_t length = lua_objlen(p_state, 2);
	int count = length > size_t(INT_MAX) ? INT_MAX : int(length);
	// The strings stay in the table, which the stack holds for the call, so
	// their texts outlive it; anything else is a missing line to the loader.
	const char **lines = count > 0 ? pool_new_array(const char *, count) : nullptr;
	// A failed allocation is answered with the invalid bitmap ID, not with a Lua error.
	if (count > 0 && !lines) {
		lua_pushnumber(p_state, GUI::INVALID_BITMAP_ID);
		return 1;
	}
	for (int i = 0; i < count; i++) {
		lua_rawgeti(p_state, 2, i + 1);
		// lua_tostring would turn a number into a new string in the stack slot only, and the pop
		// would leave that text open to collection. Testing for a real string keeps such a pointer
		// out of the array.
		lines[i] = lua_type(p_state, -1) == LUA_TSTRING ? lua_tostring(p_state, -1) : nullptr;
		lua_pop(p_state, 1);
	}
	GUI::BitmapID bitmap = self->load_xpm(lines, count);
	if (lines)
		pool_delete_array(lines);
	lua_pushnumber(p_state, bitmap);
	return 1;
}

// The frame at argument 2 goes to the engine when its new holder took it.
static void hand_over_if(lua_State *p_state, bool p_taken) {
	// When the frame was not taken nothing changes, so a frame that Lua owned stays Lua's.
	if (p_taken)
		script_give_to_engine(p_state, 2);
}

// A non-null element is the sign that the container took the frame; the fixed, grid and stack
// versions below rely on the same sign.
GUI::Container::Element *gui_box_add_frame(GUI::BoxContainer *p_self, lua_State *p_state, GUI::Frame *p_frame, int p_stretch_ratio) {
	GUI::Container::Element *element = p_self->add_frame(p_frame, p_stretch_ratio);
	hand_over_if(p_state, element != nullptr);
	return element;
}

GUI::Container::Element *gui_fixed_add_frame(GUI::FixedContainer *p_self, lua_State *p_state, GUI::Frame *p_frame, const GUI::Point &p_pos, const GUI::Point &p_size) {
	GUI::Container::Element *element = p_self->add_frame(p_frame, p_pos, p_size);
	hand_over_if(p_state, element != nullptr);
	return element;
}

GUI::Container::Element *gui_grid_add_frame(GUI::GridContainer *p_self, lua_State *p_state, GUI::Frame *p_frame, bool p_expand_h, bool p_expand_v) {
	GUI::Container::Element *element = p_self->add_frame(p_frame, p_expand_h, p_expand_v);
	hand_over_if(p_state, element != nullptr);
	return element;
}

GUI::Container::Element *gui_stack_add_frame(GUI::StackContainer *p_self, lua_State *p_state, GUI::Frame *p_frame, bool p_raise) {
	GUI::Container::Element *element = p_self->add_frame(p_frame, p_raise);
	hand_over_if(p_state, element != nullptr);
	return element;
}

void gui_scroll_set_frame(GUI::ScrollContainer *p_self, lua_State *p_state, GUI::Frame *p_frame) {
	p_self->set_frame(p_frame);
	// The container is asked after the call whether it now holds the frame, as no result of
	// set_frame is used.
	hand_over_if(p_state, p_self->is_child(p_frame));
}

void gui_center_set_frame(GUI::CenterContainer *p_self, lua_State *p_state, GUI::Frame *p_frame) {
	p_self->set_frame(p_frame);
	hand_over_if(p_state, p_self->is_child(p_frame));
}

void gui_window_set_root_frame(GUI::Window *p_self, lua_State *p_state, GUI::Container *p_frame) {
	p_self->set_root_frame(p_frame);
	// The null test matters: a nil frame on a window without a root would compare equal, and there
	// is no frame to hand over.
	hand_over_if(p_state, p_frame && p_self->get_root_frame() == p_frame);
}

// A write of p_field: self is argument 1, the value argument 2, of p_type or
// nil. False, after a report, when a container lists the element.
static GUI::Container::Element *writable_element(lua_State *p_state, const char *p_field, const char *p_type) {
	GUI::Container::Element *self = static_cast<GUI::Container::Element *>(tolua_tousertype(p_state, 1, nullptr));
	tolua_Error error;
	if (!self) {
		std::string message = std::string("invalid 'self' in accessing variable '") + p_field + "'";
		tolua_error(p_state, message.c_str(), nullptr);
	}
	// tolua_error raises a Lua error and does not return, so self is not null from here on.
	if (!tolua_isusertype(p_state, 2, p_type, 0, &error))
		tolua_error(p_state, "#vinvalid type in variable assignment.", &error);
	if (self->holder) {
		std::string message = std::string("write to '") + p_field + "' of an element a container lists: the container keeps it as it is";
		REPORT(message.c_str());
		return nullptr;
	}
	return self;
}

// Nil stores a null frame. On a listed element the write is dropped after the report and the
// script runs on.
int tolua_set_GUI__Container__Element_frame_ptr(lua_State *p_state) {
	if (GUI::Container::Element *self = writable_element(p_state, "frame", "GUI::Frame"))
		self->frame = static_cast<GUI::Frame *>(tolua_tousertype(p_state, 2, nullptr));
	return 0;
}

// Only this element's own link changes; the prev of the element it now points to is left as it
// was.
int tolua_set_GUI__Container__Element_next_ptr(lua_State *p_state) {
	if (GUI::Container::Element *self = writable_element(p_state, "next", "GUI::Container::Element"))
		self->next = static_cast<GUI::Container::Element *>(tolua_tousertype(p_state, 2, nullptr));
	return 0;
}

int tolua_set_GUI__Container__Element_prev_ptr(lua_State *p_state) {
	if (GUI::Container::Element *self = writable_element(p_state, "prev", "GUI::Container::Element"))
		self->prev = static_cast<GUI::Container::Element *>(tolua_tousertype(p_state, 2, nullptr));
	return 0;
}

namespace GUI {

// True means the delete was turned down and reported. The test is the one writable_element makes,
// so the two must keep agreeing on what a set holder means.
bool script_delete_refused(const Container::Element *p_element) {
	if (!p_element->holder)
		return false;
	REPORT("delete of an element a container lists: it goes when its frame leaves the container");
	return true;
}

} // namespace GUI
