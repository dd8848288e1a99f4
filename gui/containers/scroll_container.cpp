/*
 * Moves a child behind a fixed area by turning two range values into its negative position. Layout
 * runs through update_scroll(), which fits the ranges to the child and the container and then
 * writes the child's rectangle; a later change of a range's value comes back through h_scrolled()
 * or v_scrolled() and only shifts the position. Range handlers can destroy the container, so code
 * that writes a range holds a LifeWatch scope and touches no member once it is dead.
 */
#include "gui/containers/scroll_container.h"

#include "gui/base/window.h"
#include "gui/widgets/range_track.h"
#include "os/keyboard.h"

namespace GUI {

// A wheel step moves this share of a page.
static const double WHEEL_PAGE_SHARE = 0.125;

Container::Element *ScrollContainer::get_child() const {
	return get_element_list();
}

void ScrollContainer::set_frame(Frame *p_frame) {
	if (get_child())
		return;
	if (Container::add_frame(p_frame))
		check_minimum_size();
}

bool ScrollContainer::fit_range(Range &p_range, int p_size, int p_area, const LifeWatch::Scope &p_alive) {
	p_range.set_min(0);
	if (p_alive.is_dead())
		return false;
	p_range.set_max(p_size);
	if (p_alive.is_dead())
		return false;
	p_range.set_page(p_area);
	if (p_alive.is_dead())
		return false;
	// Where the area is larger than the child there is nothing to scroll, so an offset left from a
	// smaller area is dropped: a child of 150 in an area of 200 goes back to 0.
	if (p_area > p_size)
		p_range.set_value(0);
	return !p_alive.is_dead();
}

void ScrollContainer::update_scroll() {
	Element *child = get_child();
	if (!child)
		return;
	Point size = child->frame->get_minimum_size();
	Point area = get_size_cache(); // the whole container, its box's margins included
	if (expand_h && area.x > size.x)
		size.x = area.x;
	if (expand_v && area.y > size.y)
		size.y = area.y;
	// Each write signals, and a handler may destroy the container, its
	// ranges with it: nothing more is done then.
	LifeWatch::Scope alive(life);
	if (!fit_range(h_range, size.x, area.x, alive) || !fit_range(v_range, size.y, area.y, alive))
		return;
	// An offset of 30 puts the child at -30. The rectangle is written after both ranges are
	// fitted, so it uses their final values.
	child->rect = Rect(-range_to_pixels(h_range.get()), -range_to_pixels(v_range.get()), size.x, size.y);
	child->frame->resize_tree(size);
}

void ScrollContainer::h_scrolled(double p_value) {
	Element *child = get_child();
	if (!child)
		return;
	child->rect.pos.x = -range_to_pixels(p_value);
	update();
}

void ScrollContainer::v_scrolled(double p_value) {
	Element *child = get_child();
	if (!child)
		return;
	child->rect.pos.y = -range_to_pixels(p_value);
	update();
}

void ScrollContainer::flag_changed() {
	// Without a window and a painter the flag is only stored; the next layout reads it.
	if (get_window() && get_painter())
		adjust_minimum_size();
}

void ScrollContainer::set_expand_h(bool p_expand) {
	expand_h = p_expand;
	flag_changed();
}

void ScrollContainer::set_expand_v(bool p_expand) {
	expand_v = p_expand;
	flag_changed();
}

bool ScrollContainer::get_expand_h() const {
	return expand_h;
}

bool ScrollContainer::get_expand_v() const {
	return expand_v;
}

void ScrollContainer::set_scroll_h(bool p_scroll) {
	scroll_h = p_scroll;
	flag_changed();
}

void ScrollContainer::set_scroll_v(bool p_scroll) {
	scroll_v = p_scroll;
	flag_changed();
}

bool ScrollContainer::get_scroll_h() const {
	return scroll_h;
}

bool ScrollContainer::get_scroll_v() const {
	return scroll_v;
}

RangeBase *ScrollContainer::get_h_range() {
	return &h_range;
}

RangeBase *ScrollContainer::get_v_range() {
	return &v_range;
}

// On a scrolling axis the container's own minimum stays 0 however the child grows, so the ranges
// are refitted here instead of waiting for a resize.
void ScrollContainer::check_minimum_size() {
	Container::check_minimum_size();
	update_scroll();
}

void ScrollContainer::mouse_button(const Point &p_pos, int p_button, bool p_pressed, int p_modifier_mask) {
	if (p_button != BUTTON_WHEEL_UP && p_button != BUTTON_WHEEL_DOWN)
		return; // other buttons go on to the parents
	// With Alt the wheel scrolls sideways, down moving left.
	bool down = p_button == BUTTON_WHEEL_DOWN;
	LifeWatch::Scope alive(life);
	if (p_modifier_mask & KEY_MASK_ALT) {
		// With a page of 200 a step is 25.
		double step = h_range.get_page() * WHEEL_PAGE_SHARE;
		h_range.set(h_range.get() + (down ? -step : step));
	} else {
		double step = v_range.get_page() * WHEEL_PAGE_SHARE;
		v_range.set(v_range.get() + (down ? step : -step));
	}
	if (alive.is_dead())
		return; // a handler of the range destroyed the container
	if (get_window())
		get_window()->stop_event();
}

Point ScrollContainer::get_minimum_size_internal() {
	Element *child = get_child();
	if (!child)
		return Point();
	// A child of 300 by 500 with only scroll_v set gives (300, 0).
	Point size = child->frame->get_minimum_size();
	if (scroll_h)
		size.x = 0;
	if (scroll_v)
		size.y = 0;
	return size;
}

void ScrollContainer::resize_internal(const Point &p_size) {
	// p_size goes unused because update_scroll() reads the cached full size, margins included.
	update_scroll();
}

ScrollContainer::ScrollContainer() {
	set_clipping(true);
	h_range.make_part(); // members: nothing may free them
	v_range.make_part();
	h_range.value_changed_signal.connect(Method1<double>(this, &ScrollContainer::h_scrolled));
	v_range.value_changed_signal.connect(Method1<double>(this, &ScrollContainer::v_scrolled));
}

ScrollContainer::~ScrollContainer() {
}

} // namespace GUI
