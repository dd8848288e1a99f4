// ScrollContainer: shows one child, which may be larger than itself, through
// a window onto it. Two ranges hold the scroll offsets: their max is the
// child's size and their page the container's, so a scroll bar given one of
// them (see ScrollBox) moves the child. The mouse wheel scrolls an eighth of
// a page, vertically, or horizontally with Alt, and goes no further up the
// tree.
//
// On an axis that scrolls (the default) the container asks for no room of
// its own, so it can be smaller than the child; on one that does not, its
// minimum is the child's. An expanding axis stretches a smaller child to the
// container's size. The parent clips the container, so only the part of the
// child inside it shows.
#pragma once

#include "gui/base/container.h"
#include "gui/base/life_watch.h"
#include "gui/widgets/range.h"

namespace GUI {

class ScrollContainer : public Container {
	Range h_range; // the child's x offset: 0 to its width, page the container's width
	Range v_range;
	bool expand_h = false;
	bool expand_v = false;
	bool scroll_h = true;
	bool scroll_v = true;
	LifeWatch life; // over each write of the ranges, whose handlers may destroy the container

	Element *get_child() const;
	// Fits a range to the child's size along it and the container's; false
	// when a handler of the range destroyed the container.
	static bool fit_range(Range &p_range, int p_size, int p_area, const LifeWatch::Scope &p_alive);
	// The ranges follow the child's and the container's sizes, and the child
	// is laid out at its place.
	void update_scroll();
	void h_scrolled(double p_value);
	void v_scrolled(double p_value);
	// A flag changed: the layout is asked for again where there is one.
	void flag_changed();

public:
	// The first frame becomes the child; later ones are ignored, silently.
	void set_frame(Frame *p_frame);
	void set_expand_h(bool p_expand);
	void set_expand_v(bool p_expand);
	bool get_expand_h() const;
	bool get_expand_v() const;
	void set_scroll_h(bool p_scroll);
	void set_scroll_v(bool p_scroll);
	bool get_scroll_h() const;
	bool get_scroll_v() const;
	RangeBase *get_h_range();
	RangeBase *get_v_range();

	void check_minimum_size() override;
	void mouse_button(const Point &p_pos, int p_button, bool p_pressed, int p_modifier_mask) override;
	Point get_minimum_size_internal() override;
	void resize_internal(const Point &p_size) override;

	ScrollContainer();
	~ScrollContainer() override;
};

} // namespace GUI
