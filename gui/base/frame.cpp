#include "gui/base/frame.h"

#include "gui/base/container.h"
#include "gui/base/skin.h"
#include "gui/base/window.h"

#include "types/gone_notice.h"

namespace GUI {

// What a lookup answers without a skin.
static const StyleBox no_stylebox;
static const Color black;

void Frame::add_override(OverrideKind p_kind, int p_style, int p_with_style) {
	// An entry beyond the skin reads as the skin's fallback (the frame may
	// meet a larger skin later); a negative one is no entry of any skin.
	FAIL_IF(p_style<0 || p_with_style<0);
	StyleOverride *node = pool_new(StyleOverride);
	if (!node)
		return; // the earlier remappings stay
	node->style = p_style;
	node->with_style = p_with_style;
	node->next = overrides[p_kind];
	overrides[p_kind] = node;
}

int Frame::remap(OverrideKind p_kind, int p_index) const {
	for (const StyleOverride *node = overrides[p_kind]; node; node = node->next) {
		if (node->style == p_index)
			return node->with_style;
	}
	return p_index;
}

Painter *Frame::get_painter() const {
	return window ? window->get_painter() : nullptr;
}

const StyleBox &Frame::stylebox(int p_index) {
	if (!skin)
		return no_stylebox;
	int index = remap(OVERRIDE_STYLEBOX, p_index);
	if (index < 0 || index >= skin->get_stylebox_count())
		return Skin::get_empty_stylebox(); // quietly: lookups run every draw, and a translation may ask for no entry
	return skin->get_stylebox(index);
}

FontID Frame::font(int p_index) {
	if (!skin)
		return INVALID_FONT_ID;
	int index = remap(OVERRIDE_FONT, p_index);
	if (index < 0 || index >= skin->get_font_count())
		return 0; // quietly (as above)
	return skin->get_font(index);
}

BitmapID Frame::bitmap(int p_index) {
	if (!skin)
		return INVALID_BITMAP_ID;
	int index = remap(OVERRIDE_BITMAP, p_index);
	if (index < 0 || index >= skin->get_bitmap_count())
		return INVALID_BITMAP_ID; // quietly (as above)
	return skin->get_bitmap(index);
}

int Frame::constant(int p_index) {
	if (!skin)
		return 0;
	int index = remap(OVERRIDE_CONSTANT, p_index);
	if (index < 0 || index >= skin->get_constant_count())
		return 0; // quietly (as above)
	return skin->get_constant(index);
}

const Color &Frame::color(int p_index) {
	if (!skin)
		return black;
	int index = remap(OVERRIDE_COLOR, p_index);
	if (index < 0 || index >= skin->get_color_count())
		return Skin::get_black(); // quietly (as above)
	return skin->get_color(index);
}

void Frame::set_in_window() {
}

void Frame::check_minimum_size() {
	if (!window)
		return;
	if (parent)
		parent->check_minimum_size();
	else
		window->frame_request_resize(this);
}

BitmapID Frame::get_cursor(const Point &p_pos, Point *r_hotspot) {
	if (r_hotspot)
		*r_hotspot = cursor_hotspot;
	return cursor;
}

void Frame::set_cursor(BitmapID p_bitmap, const Point &p_hotspot) {
	cursor = p_bitmap;
	cursor_hotspot = p_hotspot;
}

String Frame::get_tooltip(const Point &p_pos) {
	return tooltip;
}

void Frame::adjust_minimum_size() {
	if (window)
		window->frame_request_resize(this);
}

void Frame::update() {
	update(false, Rect());
}

void Frame::resize(const Point &p_new_size) {
}

Frame *Frame::get_child_at_pos(const Point &p_pos, const Point &p_size, Point *r_local) {
	if (p_pos.x < 0 || p_pos.y < 0 || p_pos.x >= p_size.x || p_pos.y >= p_size.y)
		return nullptr;
	if (r_local)
		*r_local = p_pos;
	return this;
}

void Frame::resize_tree(const Point &p_new_size) {
	size_cache = p_new_size;
	resize(p_new_size);
}

void Frame::mouse_enter() {
}

void Frame::mouse_leave() {
}

void Frame::focus_enter() {
}

void Frame::focus_leave() {
}

void Frame::window_hid() {
}

void Frame::skin_changed() {
}

Point Frame::get_global_pos() {
	if (!parent)
		return Point();
	return parent->get_global_pos() + parent->get_child_pos(this);
}

Frame *Frame::next_in_focus(Frame *p_from) {
	return focus_mode == FOCUS_ALL ? this : nullptr;
}

Frame *Frame::prev_in_focus(Frame *p_from) {
	return focus_mode == FOCUS_ALL ? this : nullptr;
}

// The window whose end WindowWatch::check is making its frames forget, while
// it does; compared, never read. Frames belong to the main thread.
static const Window *ending_window = nullptr;

const Frame *Frame::get_tree_top() const {
	const Frame *top = this;
	while (top->parent)
		top = top->parent;
	return top;
}

Frame *Frame::get_tree_top() {
	return const_cast<Frame *>(static_cast<const Frame *>(this)->get_tree_top());
}

bool Frame::is_in_loose_walk() const {
	return get_tree_top()->loose_walk_depth > 0;
}

void Frame::set_window(Window *p_window) {
	if (p_window == window || (p_window && window)) {
		watch_loose_window(); // the frame may have joined its window's tree
		return;
	}
	// A frame in a window's tree leaves it only when the window ends: a
	// window that still holds the frame would hear nothing of its end.
	if (!p_window && window != ending_window && is_held_by_window()) {
		GUI_REPORT("set_window: a frame leaves the window that holds its tree only when one of them ends; nothing changes");
		return;
	}
	window = p_window;
	// The skin is the window root's, and may end with the window: a frame
	// out of a window reads none.
	skin = p_window ? p_window->get_skin() : nullptr; // null, reported, when the window has no root
	watch_loose_window();
	set_in_window();
}

bool Frame::is_held_by_window() {
	Frame *top = get_tree_top();
	return window && top->root_of_window && top->window == window;
}

void Frame::watch_loose_window() {
	loose_window.set(is_held_by_window() ? nullptr : window);
}

void Frame::loose_window_ended() {
	window = nullptr;
	skin = nullptr;
	set_in_window();
}

void Frame::set_parent(Container *p_parent) {
	if (p_parent == parent)
		return;
	// The same for the parent: the container that lists the frame (add_frame),
	// which the frame leaves only when it ends (begin_destruction).
	if (p_parent ? !p_parent->is_child(this) || parent : parent->is_child(this)) {
		GUI_REPORT("set_parent: a frame's parent is the container that holds it (add_frame); nothing changes");
		return;
	}
	parent = p_parent;
}

Container *Frame::get_parent() {
	return parent;
}

String Frame::get_type() {
	return "Frame";
}

void Frame::add_stylebox_override(int p_style, int p_with_style) {
	add_override(OVERRIDE_STYLEBOX, p_style, p_with_style);
}

void Frame::add_font_override(int p_style, int p_with_style) {
	add_override(OVERRIDE_FONT, p_style, p_with_style);
}

void Frame::add_bitmap_override(int p_style, int p_with_style) {
	add_override(OVERRIDE_BITMAP, p_style, p_with_style);
}

void Frame::add_constant_override(int p_style, int p_with_style) {
	add_override(OVERRIDE_CONSTANT, p_style, p_with_style);
}

void Frame::add_color_override(int p_style, int p_with_style) {
	add_override(OVERRIDE_COLOR, p_style, p_with_style);
}

void Frame::set_tooltip(const String &p_tooltip) {
	tooltip = p_tooltip;
}

void Frame::update(bool p_only_rect, const Rect &p_rect) {
	if (!window)
		return;
	Rect area;
	if (p_only_rect && !p_rect.has_no_area())
		area = Rect(p_rect.pos + get_global_pos(), p_rect.size);
	else
		area = Rect(get_global_pos(), size_cache);
	if (area.has_no_area())
		return;
	for (Frame *frame = this; frame; frame = frame->get_parent()) {
		if (!frame->visible)
			return;
	}
	window->update(area);
}

void Frame::set_fill_vertical(bool p_fill) {
	fill_vertical = p_fill;
}

void Frame::set_fill_horizontal(bool p_fill) {
	fill_horizontal = p_fill;
}

bool Frame::can_fill_vertical() const {
	return fill_vertical;
}

bool Frame::can_fill_horizontal() const {
	return fill_horizontal;
}

int Frame::get_focus_mode() const {
	return focus_mode;
}

void Frame::set_focus_mode(int p_mode) {
	focus_mode = p_mode;
}

bool Frame::has_focus() const {
	return window && window->get_focused_child() == this;
}

void Frame::get_focus() {
	if (window && focus_mode != FOCUS_NONE)
		window->set_focus(this);
}

void Frame::set_clipping(bool p_clipping) {
	clipping = p_clipping;
}

bool Frame::is_clipping() const {
	return clipping;
}

void Frame::set_bg_on_updates(bool p_bg) {
	bg_on_updates = p_bg;
}

bool Frame::has_bg_on_updates() const {
	return bg_on_updates;
}

Point Frame::get_size_cache() const {
	return size_cache;
}

Point Frame::get_assigned_size() {
	if (!parent)
		return Point();
	return parent->get_child_size(this);
}

Window *Frame::get_window() const {
	return window;
}

void Frame::show() {
	if (visible)
		return;
	visible = true;
	if (parent)
		parent->adjust_minimum_size();
	check_minimum_size();
	update();
	if (window)
		window->set_tree_size_changed();
}

void Frame::hide() {
	if (!visible)
		return;
	visible = false;
	if (parent)
		parent->adjust_minimum_size();
	if (window) {
		// The focus leaving the frame runs its handlers (a line edit's
		// lost_focus_signal), which may free it.
		GoneWatch<Frame> alive(this);
		window->frame_hide_notify(this);
		if (!alive)
			return;
	}
	check_minimum_size();
}

bool Frame::is_visible() const {
	return visible;
}

bool Frame::is_far_parent_of(Frame *p_other) {
	for (Frame *frame = p_other; frame; frame = frame->get_parent()) {
		if (frame == this)
			return true;
	}
	return false;
}

Frame::Frame() :
		loose_window(nullptr, Method(this, &Frame::loose_window_ended)) {
}

void Frame::begin_destruction() {
	if (destroying)
		return;
	destroying = true;
	gone_watches.end(); // none of them may free it from here on
	if (parent && parent->is_child(this)) {
		parent->remove_frame(this);
		parent = nullptr; // a handler may delete it from here on
	}
	if (window)
		window->root_frame_leaving(this);
}

Frame::WindowWatch::WindowWatch(Frame *p_frame) :
		frame(p_frame), watch(p_frame->window) {
}

bool Frame::WindowWatch::check() {
	if (!frame->window || watch.get())
		return false;
	const Window *outer = ending_window;
	ending_window = frame->window;
	frame->set_window(nullptr);
	frame->Frame::set_window(nullptr); // whatever a script's override did
	ending_window = outer;
	return true;
}

Frame::~Frame() {
	// deleted_signal's handlers meet the frame part alone.
	notify_object_narrowed(this, "GUI::Frame", "GUI::Frame");
	begin_destruction();
	{
		WindowWatch watch(this);
		deleted_signal.call();
	}
	if (window)
		window->frame_deleted_notify(this);
	for (StyleOverride *&list : overrides) {
		while (list) {
			StyleOverride *next = list->next;
			pool_delete(list);
			list = next;
		}
	}
	// Last, after deleted_signal's handlers have seen the frame: from here
	// on every script value of it is a dead reference.
	notify_object_gone(this, "GUI::Frame");
}

} // namespace GUI
