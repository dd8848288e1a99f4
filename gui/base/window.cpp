#include "gui/base/window.h"

#include "gui/base/container.h"
#include "gui/base/painter.h"
#include "gui/base/skin.h"
#include "gui/base/window_private.h"
#include "gui/containers/center_container.h"
#include "gui/widgets/label.h"

namespace GUI {

enum {
	TOOLTIP_TICK_MS = 250,
	// The tooltip shows on the second tick after the mouse stopped: between
	// one and two ticks later, once per pause.
	TOOLTIP_SHOW_TICK = 2,
};

static Point max_point(const Point &p_a, const Point &p_b) {
	return Point(p_a.x > p_b.x ? p_a.x : p_b.x, p_a.y > p_b.y ? p_a.y : p_b.y);
}

RootWindowData *Window::get_root_data() const {
	return root ? root->root_data : nullptr;
}

void Window::root_frame_set(Container *p_frame) {
}

void Window::set_no_local_updates(bool p_no_updates) {
	no_local_updates = p_no_updates;
}

void Window::set_no_stretch_root_frames(bool p_no_stretch) {
	no_stretch_root_frames = p_no_stretch;
}

void Window::update(const Rect &p_rect) {
	if (no_local_updates || !root)
		return;
	Rect rect = p_rect;
	if (parent)
		rect.pos += get_global_pos();
	root->add_update_rect(rect);
}

void Window::add_update_rect(const Rect &p_rect) {
	if (no_local_updates || !root_data)
		return;
	if (root_data->update_list_locked) {
		GUI_REPORT("update rect list locked");
		return;
	}
	UpdateRectList *current = pool_new(UpdateRectList);
	if (!current)
		return;
	current->rect = p_rect;
	current->next = root_data->update_rects;
	root_data->update_rects = current;

	// The new rectangle melts into the first entry it overlaps or touches;
	// the grown entry may now touch others, so it is merged on in turn until
	// it touches nothing or lies inside what it met.
	while (true) {
		UpdateRectList *other = root_data->update_rects;
		while (other && (other == current || !other->rect.intersects_with(current->rect)))
			other = other->next;
		if (!other)
			return;
		Rect rect = current->rect;
		UpdateRectList **link = &root_data->update_rects;
		while (*link != current)
			link = &(*link)->next;
		*link = current->next;
		pool_delete(current);
		if (other->rect.contains(rect))
			return;
		other->rect = other->rect.merge(rect);
		current = other;
	}
}

void Window::update() {
	Painter *painter = get_painter();
	if (painter)
		painter->update_screen();
}

void Window::set_tree_size_changed() {
	tree_size_changed = true;
}

void Window::frame_request_resize(Frame *p_frame) {
	tree_size_changed = true;
	pending_resize_frame = nullptr;
}

Painter *Window::get_painter() const {
	RootWindowData *data = get_root_data();
	if (!data) {
		GUI_REPORT("No root");
		return nullptr;
	}
	return data->painter;
}

Timer *Window::get_timer() const {
	RootWindowData *data = get_root_data();
	if (!data) {
		GUI_REPORT("No root");
		return nullptr;
	}
	return data->timer;
}

Skin *Window::get_skin() const {
	RootWindowData *data = get_root_data();
	if (!data) {
		GUI_REPORT("No root");
		return nullptr;
	}
	return data->skin;
}

void Window::set_root_frame(Container *p_frame) {
	if (root_frame)
		return;
	FAIL_IF(!p_frame);
	// A frame already held elsewhere would be owned twice.
	FAIL_IF(p_frame->get_parent() || p_frame->get_window());
	// The links themselves: an override of get_parent may answer none, and
	// an override of set_window may have kept another window's root frame
	// out of that window.
	FAIL_IF(p_frame->is_held());
	// The top of a tree in the middle of a walk no window counts (see
	// Container::add_frame).
	if (p_frame->is_loose_walk_top()) {
		GUI_REPORT("add of a frame in the middle of a walk of its tree: the frame stays where it is");
		return;
	}
	root_frame = p_frame;
	p_frame->root_of_window = true;
	p_frame->set_window(this);
	p_frame->top_size_adjust_signal.connect(Method1<const Point &>(this, &Window::set_size));
	root_frame_set(p_frame);
	set_size(size);
}

Container *Window::get_root_frame() const {
	return root_frame;
}

Window *Window::get_root() const {
	return root;
}

Window *Window::get_parent() const {
	return parent;
}

void Window::set_pos(const Point &p_pos) {
	update(Rect(Point(), size));
	pos = p_pos;
	update(Rect(Point(), size));
}

void Window::set_size(const Point &p_size) {
	if (!root_frame) {
		size = p_size;
		return;
	}
	TreeWalkScope walk(this);
	Point minimum = root_frame->get_minimum_size();
	Point new_size = no_stretch_root_frames ? minimum : max_point(minimum, p_size);
	if (new_size == size)
		return;
	Rect before(Point(), size);
	size = new_size;
	// Twice: a layout whose minimum sizes depend on the sizes given (text
	// that wraps, bars that appear) settles in the second pass.
	root_frame->resize_tree(size);
	root_frame->resize_tree(size);
	update(before.merge(Rect(Point(), size)));
}

Point Window::get_pos() const {
	return pos;
}

Point Window::get_size() const {
	return size;
}

Point Window::get_global_pos() const {
	return parent ? parent->get_global_pos() + pos : pos;
}

void Window::apply_size_mode() {
	RootWindowData *data = get_root_data();
	if (!parent || !data || !data->painter)
		return;
	Point display = data->painter->get_display_size();
	switch (size_mode) {
		case SIZE_NORMAL: {
			// Both corrections are measured from where the window was, so a
			// window larger than the display ends up flush with its far edge.
			// In 64 bits: a window of a long text may be as large as an int
			// holds.
			Point global = get_global_pos();
			if (global.y < 0)
				pos.y = saturate(Sint64(pos.y) - global.y);
			if (global.x < 0)
				pos.x = saturate(Sint64(pos.x) - global.x);
			if (Sint64(global.y) + size.y > display.y)
				pos.y = saturate(Sint64(pos.y) + display.y - size.y - global.y);
			if (Sint64(global.x) + size.x > display.x)
				pos.x = saturate(Sint64(pos.x) + display.x - size.x - global.x);
		} break;
		case SIZE_CENTER:
		case SIZE_TOPLEVEL_CENTER: {
			if (size_mode == SIZE_TOPLEVEL_CENTER)
				set_size(Point((3 * display.x) / 4, (3 * display.y) / 4));
			else if (root_frame)
				set_size(root_frame->get_minimum_size());
			pos = Point(saturate((Sint64(display.x) - size.x) / 2), saturate((Sint64(display.y) - size.y) / 2)) - parent->get_global_pos();
		} break;
	}
}

void Window::remove_from_modal_stack() {
	RootWindowData *data = get_root_data();
	if ((mode != MODE_MODAL && mode != MODE_POPUP) || !data)
		return;
	ModalStack **link = &data->modal_stack;
	while (*link) {
		ModalStack *entry = *link;
		if (entry->window == this) {
			*link = entry->next;
			pool_delete(entry);
		} else {
			link = &entry->next;
		}
	}
	if (root->active_window == this) {
		if (data->modal_stack)
			root->active_window = data->modal_stack->window;
		else if (parent)
			root->active_window = parent;
	}
}

void Window::process_resizes() {
	if (!visible)
		return;
	if (tree_size_changed && root_frame) {
		TreeWalkScope walk(this);
		Frame *from = pending_resize_frame ? pending_resize_frame : root_frame;
		// A round may ask for another (a minimum that grew while laying
		// out); a second one is granted, never a third.
		for (int round = 0; round < 2 && tree_size_changed; round++) {
			tree_size_changed = false;
			if (from == root_frame) {
				Point minimum = root_frame->get_minimum_size();
				if (minimum.x > size.x || minimum.y > size.y) {
					set_size(minimum);
				} else {
					root_frame->resize_tree(size);
					root_frame->resize_tree(size);
				}
			} else {
				from->resize_tree(from->get_size_cache());
				from->resize_tree(from->get_size_cache());
			}
		}
		tree_size_changed = false;
		pending_resize_frame = nullptr;
		update(Rect(from->get_global_pos(), from->get_size_cache()));
	}
	for (Window *child = first_child; child; child = child->next_sibling)
		child->process_resizes();
}

void Window::redraw_rect(const Rect &p_rect) {
	RootWindowData *data = get_root_data();
	Painter *painter = data ? data->painter : nullptr;
	if (root_frame && painter) {
		// The frames' draw overrides run in the middle of the walk.
		TreeWalkScope walk(this);
		painter->reset_clip_rect_stack();
		painter->reset_local_rect_stack();
		Point global = get_global_pos();
		painter->push_local_rect(Rect(global, size));
		painter->push_clip_rect(p_rect);
		root_frame->draw_tree(global, size, p_rect.clip(Rect(Point(), size)));
		painter->pop_local_rect();
		painter->pop_clip_rect();
	}
	for (Window *child = first_child; child; child = child->next_sibling) {
		if (child->visible)
			child->redraw_rect(Rect(p_rect.pos - child->pos, p_rect.size));
	}
}

void Window::redraw_all(const Rect &p_rect) {
	if (!root_frame)
		return;
	redraw_rect(p_rect.has_no_area() ? Rect(Point(), size) : p_rect);
}

void Window::check_for_updates() {
	// The handlers called from here may delete this window (a script's
	// handler often does): nothing of it is touched once it went.
	GoneWatch<Window> alive(this);
	RootWindowData *data = get_root_data();
	if (!parent && data)
		update_cursor(data->last_mouse_pos, false);
	if (!alive)
		return;
	update_signal.call();
	if (!alive)
		return;
	update_signal.clear();
	frame_signal.call();
	if (!alive)
		return;
	if (!root || !root_data) {
		GUI_REPORT("Not Root!");
		return;
	}

	process_resizes();
	if (!alive)
		return;

	Painter *painter = root_data->painter;
	// Unlocked however the drawing ends: a Lua error in a frame's draw
	// override unwinds through here, and the window (which no draw may
	// delete) goes on taking updates.
	struct UpdateListLock {
		bool &locked;
		explicit UpdateListLock(bool &p_locked) :
				locked(p_locked) { locked = true; }
		~UpdateListLock() { locked = false; }
	} lock(root_data->update_list_locked);
	if (painter) {
		painter->reset_clip_rect_stack();
		painter->reset_local_rect_stack();
	}
	while (root_data->update_rects) {
		UpdateRectList *entry = root_data->update_rects;
		redraw_rect(entry->rect);
		if (painter)
			painter->update_screen_rect(entry->rect);
		root_data->update_rects = entry->next;
		pool_delete(entry);
	}
}

void Window::raise() {
	if (!parent || !next_sibling)
		return; // no siblings, or already on top
	unlink_from_parent();
	Window **link = &parent->first_child;
	while (*link)
		link = &(*link)->next_sibling;
	*link = this;
	next_sibling = nullptr;
}

void Window::unlink_from_parent() {
	if (!parent)
		return;
	Window **link = &parent->first_child;
	while (*link && *link != this)
		link = &(*link)->next_sibling;
	if (*link)
		*link = next_sibling;
	next_sibling = nullptr;
}

void Window::show() {
	if (visible)
		return;
	RootWindowData *data = get_root_data();
	if ((mode == MODE_MODAL || mode == MODE_POPUP) && data) {
		// The window that had the events loses its hover and its grab; the
		// buttons it held stay counted, so their releases end nothing early.
		Window *active = root->active_window;
		if (active) {
			Frame *hover = active->hover_frame;
			active->hover_frame = nullptr;
			active->grab_frame = nullptr;
			if (hover)
				hover->mouse_leave();
		}
		root->active_window = this;
		ModalStack *entry = pool_new(ModalStack);
		if (entry) {
			entry->window = this;
			entry->next = data->modal_stack;
			data->modal_stack = entry;
		}
		if (parent)
			raise();
	}
	if (parent && root_frame)
		apply_size_mode();
	visible = true;
	grab_frame = nullptr;
	if (!parent)
		return;
	if (root_frame && !focus_frame) {
		Frame *first = root_frame->next_in_focus(nullptr);
		if (first) {
			focus_frame = first;
			first->focus_enter();
			first->update();
		}
	}
	update(Rect(Point(), size));
}

void Window::hide() {
	remove_from_modal_stack();
	visible = false;
	if (!parent)
		return;
	update(Rect(Point(), size));
	if (focus_frame) {
		// The frame's handlers (a line edit's lost_focus_signal) may free
		// this window.
		GoneWatch<Window> alive(this);
		focus_frame->window_hid();
		if (!alive)
			return;
	}
	RootWindowData *data = get_root_data();
	if (data && data->tooltip_window && data->tooltip_window != this && data->tooltip_window->visible &&
			data->tooltip_frame && data->tooltip_frame->get_window() == this)
		data->tooltip_window->hide();
}

bool Window::is_visible() const {
	return visible;
}

int Window::get_mode() const {
	return mode;
}

Window *Window::get_window_at_pos(const Point &p_pos) {
	if (!visible)
		return nullptr;
	Window *hit = nullptr;
	for (Window *child = first_child; child; child = child->next_sibling) {
		Window *w = child->get_window_at_pos(p_pos - child->pos);
		if (w)
			hit = w; // the last one is on top
	}
	if (hit)
		return hit;
	if (p_pos.x >= 0 && p_pos.y >= 0 && p_pos.x < size.x && p_pos.y < size.y)
		return this;
	return nullptr;
}

Frame *Window::get_frame_at_pos(const Point &p_pos, Point *r_local) {
	Window *w = get_window_at_pos(p_pos);
	if (!w || !w->root_frame)
		return nullptr;
	return w->find_frame_at(p_pos - w->get_global_pos(), r_local);
}

Frame *Window::find_frame_at(const Point &p_pos, Point *r_local) {
	if (!root_frame)
		return nullptr;
	Frame *hit;
	{
		TreeWalkScope walk(this, true);
		hit = root_frame->get_child_at_pos(p_pos, size, r_local);
	}
	if (hit && hit->get_window() != this) {
		GUI_REPORT("get_child_at_pos gave a frame outside its window: nothing is under the mouse");
		return nullptr;
	}
	return hit;
}

void Window::skin_changed() {
	if (root_frame)
		root_frame->skin_changed();
	apply_size_mode();
	for (Window *child = first_child; child; child = child->next_sibling)
		child->skin_changed();
	skin_changed_signal.call();
}

Frame *Window::get_focused_child() const {
	return focus_frame;
}

// Runs a focus hook on the watched frame and redraws it when it lived
// through the hook. False when the hook destroyed the window.
static bool tell_focus(FrameWatch &p_watch, void (Frame::*p_hook)()) {
	if (!p_watch.frame)
		return true;
	(p_watch.frame->*p_hook)();
	if (p_watch.window_dead)
		return false;
	if (p_watch.frame)
		p_watch.frame->update();
	return true;
}

bool Window::move_focus(Frame *p_frame) {
	// Both frames are watched from the start: a field that closes its dialog
	// when it loses the focus takes the frame about to get it along.
	FrameWatch leaving;
	FrameWatch entering;
	leaving.frame = focus_frame;
	entering.frame = p_frame;
	FrameWatchScope watching_leaving(watches, leaving);
	FrameWatchScope watching_entering(watches, entering);
	if (!tell_focus(leaving, &Frame::focus_leave))
		return false;
	focus_frame = entering.frame;
	return tell_focus(entering, &Frame::focus_enter);
}

void Window::set_focus(Frame *p_frame) {
	// A frame being destroyed (from its deleted_signal handlers) never
	// takes the focus again.
	if (p_frame && (p_frame->get_window() != this || p_frame->is_being_destroyed()))
		return;
	move_focus(p_frame);
}

void Window::clear_focus() {
}

void Window::frame_hide_notify(Frame *p_frame) {
	for (Frame *frame = focus_frame; frame; frame = frame->get_parent()) {
		if (frame != p_frame)
			continue;
		// The frame's handlers (a line edit's lost_focus_signal) may free
		// this window.
		GoneWatch<Window> alive(this);
		p_frame->focus_leave();
		if (!alive)
			return;
		focus_frame = root_frame ? root_frame->next_in_focus(nullptr) : nullptr;
		return;
	}
}

void Window::make_tree_parts() {
	if (!root_frame)
		return;
	root_frame->make_part();
	root_frame->make_tree_parts();
}

bool Window::is_destroying_a_child() const {
	for (const Window *child = first_child; child; child = child->next_sibling) {
		if (child->destroying || child->is_destroying_a_child())
			return true;
	}
	return false;
}

bool Window::is_walking_tree_within() const {
	if (tree_walk_depth > 0)
		return true;
	for (const Window *child = first_child; child; child = child->next_sibling) {
		if (child->is_walking_tree_within())
			return true;
	}
	return false;
}

bool Window::is_only_hit_testing_within() const {
	if (tree_walk_depth > hit_test_depth)
		return false;
	for (const Window *child = first_child; child; child = child->next_sibling) {
		if (!child->is_only_hit_testing_within())
			return false;
	}
	return true;
}

void Window::root_frame_leaving(Frame *p_frame) {
	if (root_frame == p_frame)
		root_frame = nullptr;
}

void Window::frame_deleted_notify(Frame *p_frame) {
	// A frame's own notice from its destructor: a frame that lives on stays
	// held (its window would otherwise forget a tree that still points at it).
	if (!p_frame || !p_frame->is_being_destroyed()) {
		GUI_REPORT("frame_deleted_notify of a frame that is not being destroyed: the window keeps it");
		return;
	}
	if (hover_frame == p_frame)
		hover_frame = nullptr;
	if (root_frame == p_frame)
		root_frame = nullptr;
	if (grab_frame == p_frame)
		grab_frame = nullptr;
	if (focus_frame == p_frame)
		focus_frame = nullptr;
	if (pending_resize_frame == p_frame)
		pending_resize_frame = nullptr;
	for (FrameWatch *watch = watches; watch; watch = watch->outer) {
		if (watch->frame == p_frame)
			watch->frame = nullptr;
	}
	RootWindowData *data = get_root_data();
	if (data && data->tooltip_frame == p_frame)
		data->tooltip_frame = nullptr;
}

void Window::tooltip_timeout() {
	if (!root_data)
		return;
	root_data->tooltip_ticks++;
	if (root_data->tooltip_ticks != TOOLTIP_SHOW_TICK)
		return;
	Point local;
	Frame *frame = get_frame_at_pos(root_data->last_mouse_pos, &local);
	if (!frame)
		return;
	// The nearest frame that has something to say, asked at the position
	// local to the frame under the mouse.
	String text;
	for (Frame *asked = frame; asked && text.empty(); asked = asked->get_parent())
		text = asked->get_tooltip(local);
	if (text.empty() || !root_data->tooltip_window || !root_data->tooltip_label)
		return;
	int displacement = root_data->skin ? root_data->skin->get_constant(C_TOOLTIP_DISPLACEMENT) : 0;
	Window *tooltip = root_data->tooltip_window;
	root_data->tooltip_label->set_text(text);
	tooltip->set_size(Point(1, 1)); // shrinks to fit the text
	tooltip->set_pos(root_data->last_mouse_pos + Point(displacement, displacement));
	tooltip->raise();
	tooltip->show();
	root_data->tooltip_frame = frame;
}

Window::Window(Painter *p_painter, Timer *p_timer, Skin *p_skin) {
	root = this;
	active_window = this;
	root_data = pool_new(RootWindowData);
	if (!root_data)
		return; // a window without root: every service is reported missing
	root_data->skin = p_skin;
	root_data->painter = p_painter;
	root_data->timer = p_timer;

	Window *tooltip = pool_new(Window(this, MODE_NORMAL, SIZE_NORMAL));
	if (!tooltip)
		return;
	tooltip->hide();
	root_data->tooltip_window = tooltip;
	CenterContainer *box = pool_new(CenterContainer);
	Label *label = pool_new(Label);
	if (box && label) {
		box->add_stylebox_override(SB_ROOT_CONTAINER, SB_TOOLTIP_BG);
		tooltip->set_root_frame(box);
		label->add_color_override(COLOR_LABEL_FONT, COLOR_TOOLTIP_FONT);
		label->add_font_override(FONT_LABEL, FONT_TOOLTIP);
		box->set_frame(label);
		root_data->tooltip_label = label;
	} else {
		// Without both there is no tooltip to show.
		if (box)
			pool_delete(box);
		if (label)
			pool_delete(label);
		pool_delete(tooltip);
		root_data->tooltip_window = nullptr;
		return;
	}
	if (p_timer)
		root_data->tooltip_timer = p_timer->create_timer(Method(this, &Window::tooltip_timeout), TOOLTIP_TICK_MS);
}

Window::Window(Window *p_parent, int p_mode, int p_size_mode) :
		visible(p_mode == MODE_NORMAL),
		size_mode(p_size_mode),
		mode(p_mode),
		parent(p_parent) {
	if (!parent)
		return;
	root = parent->root;
	next_sibling = parent->first_child;
	parent->first_child = this;
}

Window::~Window() {
	// The window's frames' deleted_signal handlers run below, when the
	// parts of a window class derived from this one (a dialog's) are gone.
	notify_object_narrowed(this, "GUI::Window", "GUI::Window");
	destroying = true;
	// Holders that do not own the window hear of its end first, while its
	// timer service and tree are still there for them.
	gone_watches.end();
	// The tooltip timer goes next: its callback reaches into this window.
	if (root_data && root_data->timer && root_data->tooltip_timer != INVALID_TIMER_ID) {
		root_data->timer->remove_timer(root_data->tooltip_timer);
		root_data->tooltip_timer = INVALID_TIMER_ID;
	}
	for (FrameWatch *watch = watches; watch; watch = watch->outer)
		watch->window_dead = true;

	remove_from_modal_stack();
	if (root && root->active_window == this)
		root->active_window = parent;
	RootWindowData *data = get_root_data();
	if (data && data->tooltip_window == this) {
		data->tooltip_window = nullptr;
		data->tooltip_label = nullptr;
	}

	if (root_frame)
		pool_delete(root_frame); // clears root_frame through frame_deleted_notify
	while (first_child)
		pool_delete(first_child); // each unlinks itself
	// A child that was active hands the events to its parent, this window,
	// while it goes: pass them on once more.
	if (root && root->active_window == this)
		root->active_window = parent;

	unlink_from_parent();
	if (root_data) {
		while (root_data->modal_stack) {
			ModalStack *entry = root_data->modal_stack;
			root_data->modal_stack = entry->next;
			pool_delete(entry);
		}
		while (root_data->update_rects) {
			UpdateRectList *entry = root_data->update_rects;
			root_data->update_rects = entry->next;
			pool_delete(entry);
		}
		pool_delete(root_data);
		root_data = nullptr;
	}
	notify_object_gone(this, "GUI::Window");
}

} // namespace GUI
