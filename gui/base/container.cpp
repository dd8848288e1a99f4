#include "gui/base/container.h"

#include "gui/base/painter.h"
#include "gui/base/skin.h"
#include "gui/base/window.h"

namespace GUI {

Container::Element *Container::find_element(Frame *p_frame) const {
	for (Element *e = element_list; e; e = e->next) {
		if (e->frame == p_frame)
			return e;
	}
	return nullptr;
}

const StyleBox &Container::get_stylebox() {
	if (own_stylebox.mode != StyleBox::MODE_NONE)
		return own_stylebox;
	if (get_parent())
		return stylebox(SB_CONTAINER);
	if (get_window() && get_window()->get_mode() == Window::MODE_POPUP)
		return stylebox(SB_POPUP_BG);
	return stylebox(SB_ROOT_CONTAINER);
}

Point Container::get_content_offset() {
	Painter *painter = get_painter();
	if (!painter)
		return Point();
	return painter->get_stylebox_offset(get_stylebox());
}

Point Container::get_stylebox_min_size() {
	Painter *painter = get_painter();
	if (!painter)
		return Point();
	return painter->get_stylebox_min_size(get_stylebox());
}

// The frame hears of a change of its window or parent through set_window
// and set_parent, which a script subclass may override; the holder makes the
// link itself (the engine's own implementation, called by name), whatever
// the override did: a tree whose frames do not know it would outlive them.
static void link_window(Frame *p_frame, Window *p_window) {
	p_frame->set_window(p_window);
	p_frame->Frame::set_window(p_window);
}

// A frame joins the window of the tree it joins: a window it was given
// outside that tree is left first.
static void join_window(Frame *p_frame, Window *p_window) {
	if (p_frame->get_window() && p_frame->get_window() != p_window)
		link_window(p_frame, nullptr);
	link_window(p_frame, p_window);
}

Container::Element *Container::add_frame(Frame *p_frame, bool p_at_tail) {
	FAIL_IF_V(!p_frame, nullptr);
	// The link itself: an override of get_parent may answer anything.
	if (p_frame->Frame::get_parent()) {
		GUI_REPORT("Child already has a parent!");
		return nullptr;
	}
	if (find_element(p_frame)) {
		GUI_REPORT("Trying to add frame twice");
		return nullptr;
	}
	// A parentless frame may still be the top of this container's own tree:
	// holding it would make the tree a loop.
	FAIL_IF_V(p_frame->is_far_parent_of(this), nullptr);
	// A window's root frame is held too: by its window, which frees it and
	// draws it, and would draw it after a delete through this container.
	if (p_frame->is_held()) {
		GUI_REPORT("Child is a window's root frame!");
		return nullptr;
	}
	// The top of a tree a container in no window is walking: the walk counts
	// on it alone, and this container's delete would free it under the walk.
	if (p_frame->is_loose_walk_top()) {
		GUI_REPORT("add of a frame in the middle of a walk of its tree: the frame stays where it is");
		return nullptr;
	}

	Element *e = create_new_element();
	if (!e)
		return nullptr;
	// A script's create_new_element may give an element it made: one another
	// container lists would be freed twice.
	if (e->holder) {
		GUI_REPORT("create_new_element gave an element another container holds");
		return nullptr;
	}
	e->holder = this;
	e->frame = p_frame;
	e->next = nullptr;
	e->prev = nullptr;
	if (!element_list) {
		element_list = e;
		element_tail = e;
	} else if (p_at_tail) {
		e->prev = element_tail;
		element_tail->next = e;
		element_tail = e;
	} else {
		e->next = element_list;
		element_list->prev = e;
		element_list = e;
	}

	p_frame->set_parent(this);
	p_frame->Frame::set_parent(this);
	if (get_window()) {
		join_window(p_frame, get_window());
		get_window()->set_tree_size_changed();
	}
	return e;
}

void Container::remove_frame(Frame *p_frame) {
	Element *e = find_element(p_frame);
	if (!e) {
		// The destructor takes each child off the list before deleting it.
		if (!is_being_destroyed())
			GUI_REPORT("Trying to delete unexisting frame");
		return;
	}
	int place = 0;
	for (Element *later = e->next; later; later = later->next)
		place++;
	if (e->prev)
		e->prev->next = e->next;
	else
		element_list = e->next;
	if (e->next)
		e->next->prev = e->prev;
	else
		element_tail = e->prev;
	e->holder = nullptr;
	pool_delete(e);
	child_removed(place);
}

void Container::make_tree_parts() {
	for (Element *e = element_list; e; e = e->next) {
		e->frame->make_part();
		if (Container *inner = dynamic_cast<Container *>(e->frame))
			inner->make_tree_parts();
	}
}

bool Container::is_child(Frame *p_frame) const {
	return find_element(p_frame) != nullptr;
}

Point Container::get_child_pos(Frame *p_frame) {
	Element *e = find_element(p_frame);
	if (!e || !p_frame->is_visible())
		return Point();
	return e->rect.pos + get_content_offset();
}

Point Container::get_child_size(Frame *p_frame) {
	Element *e = find_element(p_frame);
	if (!e || !p_frame->is_visible())
		return Point();
	return e->rect.size;
}

Container::ChildIterator Container::first_child() const {
	ChildIterator it;
	it.element = element_list;
	it.frame = element_list ? element_list->frame : nullptr;
	return it;
}

Container::ChildIterator Container::next_child(const ChildIterator &p_iterator) const {
	ChildIterator it;
	if (p_iterator.element && p_iterator.element->next) {
		it.element = p_iterator.element->next;
		it.frame = it.element->frame;
	}
	return it;
}

void Container::set_stylebox_override(const StyleBox &p_style) {
	own_stylebox = p_style;
}

Container::Element *Container::create_new_element() {
	return pool_new(Element);
}

void Container::check_minimum_size() {
	Window *window = get_window();
	// A container being destroyed is past its layout: its children's
	// deleted_signal handlers may still hide or show the children left.
	if (!window || is_being_destroyed())
		return;
	Point m = get_minimum_size();
	// Either way the next pass lays the window out from its root frame; a
	// container that outgrew its size also tells its parent, which may have
	// outgrown its own.
	window->frame_request_resize(this);
	if ((m.x > size_cache.x || m.y > size_cache.y) && get_parent())
		get_parent()->check_minimum_size();
}

void Container::set_minimum_size(const Point &p_size) {
	minimum_size = p_size;
}

Point Container::get_minimum_size() {
	// Being destroyed, its own layout code is gone (a script may still ask
	// from a child's deleted_signal handler): the stored size answers.
	if (!get_window() || is_being_destroyed())
		return minimum_size;
	Window::TreeWalkScope walk(get_window());
	// The children's sizes may reach the int's edge (a long text): the box
	// is added in 64 bits and the sum held there.
	Point inside = get_minimum_size_internal();
	Point box = get_stylebox_min_size();
	Point m(saturate(Sint64(inside.x) + box.x), saturate(Sint64(inside.y) + box.y));
	return Point(m.x > minimum_size.x ? m.x : minimum_size.x, m.y > minimum_size.y ? m.y : minimum_size.y);
}

Frame *Container::get_child_at_pos(const Point &p_pos, const Point &p_size, Point *r_local) {
	// The children's overrides run in the middle of the walk.
	Window::TreeWalkScope walk(get_window(), true);
	LooseWalkScope loose_walk(this);
	Point offset = get_content_offset();
	for (Element *e = element_tail; e; e = e->prev) {
		if (!e->frame->is_visible())
			continue;
		Rect r(e->rect.pos + offset, e->rect.size);
		// The far edges in 64 bits: a child may be as large as an int holds.
		if (p_pos.x < r.pos.x || p_pos.y < r.pos.y || p_pos.x >= Sint64(r.pos.x) + r.size.x || p_pos.y >= Sint64(r.pos.y) + r.size.y)
			continue;
		Frame *hit = e->frame->get_child_at_pos(p_pos - r.pos, r.size, r_local);
		if (hit)
			return hit;
	}
	return nullptr; // the background is nobody's
}

void Container::draw_tree(const Point &p_global_pos, const Point &p_size, const Rect &p_exposed) {
	// The children's draw overrides run in the middle of the walk.
	Window::TreeWalkScope walk(get_window());
	LooseWalkScope loose_walk(this);
	draw(p_global_pos, p_size, p_exposed);
	Painter *painter = get_painter();
	if (!painter)
		return;
	Point offset = get_content_offset();
	for (Element *e = element_list; e; e = e->next) {
		Frame *child = e->frame;
		if (!child->is_visible())
			continue;
		Rect r(e->rect.pos + offset, e->rect.size);
		if (!r.intersects_with(p_exposed))
			continue;
		painter->push_local_rect(r);
		bool clips = child->is_clipping();
		if (clips)
			painter->push_clip_rect(Rect(Point(), r.size));
		Rect exposed = p_exposed.clip(r);
		exposed.pos -= r.pos;
		if (!exposed.has_no_area())
			child->draw_tree(p_global_pos + r.pos, r.size, exposed);
		painter->pop_local_rect();
		if (clips)
			painter->pop_clip_rect();
	}
}

void Container::resize_tree(const Point &p_new_size) {
	// The children's overrides run in the middle of the walk.
	Window::TreeWalkScope walk(get_window());
	LooseWalkScope loose_walk(this);
	Frame::resize_tree(p_new_size);
	resize_internal(p_new_size - get_stylebox_min_size());
	size_cache = p_new_size;
}

void Container::draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) {
	Painter *painter = get_painter();
	if (painter)
		painter->draw_stylebox(get_stylebox(), Point(), p_size, p_exposed);
}

void Container::skin_changed() {
	for (Element *e = element_list; e; e = e->next)
		e->frame->skin_changed();
}

Frame *Container::step_focus(Frame *p_from, bool p_next) {
	// Tab walks from the tail (the order of adding), Shift+Tab from the head.
	bool take = !p_from;
	for (Element *e = p_next ? element_tail : element_list; e; e = p_next ? e->prev : e->next) {
		if (!e->frame->is_visible())
			continue;
		if (take) {
			Frame *f = p_next ? e->frame->next_in_focus(nullptr) : e->frame->prev_in_focus(nullptr);
			if (f)
				return f;
		}
		if (e->frame == p_from)
			take = true;
	}
	if (!p_from)
		return nullptr;
	if (get_parent())
		return p_next ? get_parent()->next_in_focus(this) : get_parent()->prev_in_focus(this);
	// The root frame wraps round.
	return p_next ? next_in_focus(nullptr) : prev_in_focus(nullptr);
}

Frame *Container::next_in_focus(Frame *p_from) {
	return step_focus(p_from, true);
}

Frame *Container::prev_in_focus(Frame *p_from) {
	return step_focus(p_from, false);
}

void Container::set_window(Window *p_window) {
	if (p_window == get_window())
		return;
	Frame::set_window(p_window);
	if (get_window() != p_window)
		return; // refused
	for (Element *e = element_list; e; e = e->next) {
		if (p_window)
			join_window(e->frame, p_window);
		else
			link_window(e->frame, nullptr);
	}
}

String Container::get_type() {
	return "Container";
}

Frame *Container::find_closest_focusable_to(const Point &p_pos, int p_direction, int &r_best) {
	Frame *result = nullptr;
	Point offset = get_content_offset();
	for (Element *e = element_list; e; e = e->next) {
		Frame *child = e->frame;
		if (!child->is_visible())
			continue;
		Point c = e->rect.pos + offset;
		// Edges in 64 bits: a child reaching past the int range must not
		// wrap round to the other side of the search point.
		Sint64 right = Sint64(c.x) + e->rect.size.x;
		Sint64 bottom = Sint64(c.y) + e->rect.size.y;
		if (child->get_focus_mode() == FOCUS_ALL) {
			// Only a child wholly on the searched side counts, measured from
			// its corner nearest the search point.
			bool candidate = false;
			Point point;
			switch (p_direction) {
				case UP:
					candidate = bottom <= p_pos.y;
					point = Point(c.x, saturate(bottom));
					break;
				case LEFT:
					candidate = right <= p_pos.x;
					point = Point(saturate(right), c.y);
					break;
				case DOWN:
					candidate = c.y >= p_pos.y;
					point = c;
					break;
				case RIGHT:
					candidate = c.x >= p_pos.x;
					point = c;
					break;
			}
			if (candidate) {
				// In 64 bits: two far points must not wrap into a near one.
				Sint64 dx = Sint64(point.x) - p_pos.x;
				Sint64 dy = Sint64(point.y) - p_pos.y;
				Sint64 d = dx * dx + dy * dy;
				if (d < r_best) {
					r_best = int(d);
					result = child;
				}
			}
		}
		Point inside(saturate(Sint64(p_pos.x) - c.x), saturate(Sint64(p_pos.y) - c.y));
		Frame *inner = child->find_closest_focusable_to(inside, p_direction, r_best);
		if (inner)
			result = inner;
	}
	return result;
}

Container::~Container() {
	// The children's deleted_signal handlers meet the container part alone
	// (a box's own part is gone), and may delete the window or the parent.
	notify_object_narrowed(this, "GUI::Frame", "GUI::Container");
	begin_destruction();
	WindowWatch watch(this);
	// Each child leaves the list before it goes; a handler may meanwhile
	// delete any other child, which then takes itself off the list.
	while (element_list) {
		Element *e = element_list;
		element_list = e->next;
		if (element_list)
			element_list->prev = nullptr;
		else
			element_tail = nullptr;
		pool_delete(e->frame);
		pool_delete(e);
		watch.check();
	}
}

Container::Container() {
}

} // namespace GUI
