#include "gui/bundles/scroll_box.h"

#include "gui/containers/box_container.h"
#include "gui/containers/scroll_container.h"
#include "gui/widgets/arrow_button.h"
#include "gui/widgets/range_owner.h"
#include "gui/widgets/scroll_bar.h"

namespace GUI {

enum {
	SCROLL_BOX_COLUMNS = 2,
};

ScrollContainer *ScrollBox::get_scroll_container() const {
	return scroll;
}

HScrollBar *ScrollBox::get_h_scrollbar() const {
	return h_bar;
}

VScrollBar *ScrollBox::get_v_scrollbar() const {
	return v_bar;
}

void ScrollBox::set_frame(Frame *p_frame) {
	if (scroll)
		scroll->set_frame(p_frame);
}

void ScrollBox::set_expand_h(bool p_expand) {
	if (scroll)
		scroll->set_expand_h(p_expand);
}

void ScrollBox::set_expand_v(bool p_expand) {
	if (scroll)
		scroll->set_expand_v(p_expand);
}

bool ScrollBox::get_expand_h() const {
	return scroll && scroll->get_expand_h();
}

bool ScrollBox::get_expand_v() const {
	return scroll && scroll->get_expand_v();
}

void ScrollBox::set_scroll_h(bool p_scroll) {
	if (scroll)
		scroll->set_scroll_h(p_scroll);
}

void ScrollBox::set_scroll_v(bool p_scroll) {
	if (scroll)
		scroll->set_scroll_v(p_scroll);
}

bool ScrollBox::get_scroll_h() const {
	return scroll && scroll->get_scroll_h();
}

bool ScrollBox::get_scroll_v() const {
	return scroll && scroll->get_scroll_v();
}

RangeBase *ScrollBox::get_h_range() const {
	return scroll ? scroll->get_h_range() : nullptr;
}

RangeBase *ScrollBox::get_v_range() const {
	return scroll ? scroll->get_v_range() : nullptr;
}

// An arrow button at the end of a bar, stepping p_range by a quarter page
// while there is something to scroll; put into p_box when the pool gave it.
static ArrowButton *add_arrow(BoxContainer *p_box, int p_dir, RangeBase *p_range) {
	ArrowButton *arrow = pool_new(ArrowButton(p_dir));
	if (!arrow)
		return nullptr;
	p_box->add_frame(arrow, 0);
	arrow->set_range(p_range);
	arrow->set_auto_hide(true);
	arrow->set_page_increment(true);
	return arrow;
}

// One axis: its bar (between its two buttons) in p_box, sharing p_range.
static void add_bar(BoxContainer *p_box, RangeOwner *p_bar, bool p_buttons, int p_first, int p_second, RangeBase *p_range,
		ArrowButton **r_first, ArrowButton **r_second) {
	if (p_buttons)
		*r_first = add_arrow(p_box, p_first, p_range);
	if (p_bar) {
		p_box->add_frame(p_bar, 1);
		p_bar->set_range(p_range, false);
		p_bar->set_auto_hide(true); // hidden until a range change leaves something to scroll
	}
	if (p_buttons)
		*r_second = add_arrow(p_box, p_second, p_range);
}

ScrollBox::ScrollBox(bool p_buttons) :
		GridContainer(SCROLL_BOX_COLUMNS) {
	PartsOnExit<Container> parts(this);
	// A part the pool refuses is left out (the pool has reported); without
	// the scroll container there is nothing to scroll and no more is made.
	scroll = pool_new(ScrollContainer);
	if (!scroll)
		return;
	GridContainer::add_frame(scroll, true, true);
	v_box = pool_new(VBoxContainer);
	if (v_box) {
		GridContainer::add_frame(v_box, false, true);
		v_box->set_separation(0);
		v_bar = pool_new(VScrollBar);
		add_bar(v_box, v_bar, p_buttons, UP, DOWN, scroll->get_v_range(), &up, &down);
	}
	h_box = pool_new(HBoxContainer);
	if (h_box) {
		GridContainer::add_frame(h_box, true, false);
		h_box->set_separation(0);
		h_bar = pool_new(HScrollBar);
		add_bar(h_box, h_bar, p_buttons, LEFT, RIGHT, scroll->get_h_range(), &left, &right);
	}
}

ScrollBox::~ScrollBox() {
}

} // namespace GUI
