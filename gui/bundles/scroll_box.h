// ScrollBox: a scroll container with its scroll bars - the vertical one at
// its right, the horizontal one below it - in a grid of two columns, and
// with p_buttons an arrow button at each end of each bar that steps a
// quarter page. Bars and buttons share the container's ranges and hide
// themselves while there is nothing to scroll on their axis.
//
//   +------------------+---+
//   | scroll container | ^ |
//   |                  | v |    (cell (1,1) stays empty)
//   +------------------+---+
//   | <  h scroll bar > |
//   +------------------+
#pragma once

#include "gui/containers/grid_container.h"

namespace GUI {

class ArrowButton;
class HBoxContainer;
class HScrollBar;
class RangeBase;
class ScrollContainer;
class VBoxContainer;
class VScrollBar;

class ScrollBox : public GridContainer {
	ScrollContainer *scroll = nullptr;
	HScrollBar *h_bar = nullptr;
	VScrollBar *v_bar = nullptr;
	VBoxContainer *v_box = nullptr; // holds the vertical bar and its buttons
	HBoxContainer *h_box = nullptr;
	ArrowButton *up = nullptr; // the buttons: null without
	ArrowButton *down = nullptr;
	ArrowButton *left = nullptr;
	ArrowButton *right = nullptr;

public:
	ScrollContainer *get_scroll_container() const;
	HScrollBar *get_h_scrollbar() const;
	VScrollBar *get_v_scrollbar() const;

	// The scroll container's own.
	void set_frame(Frame *p_frame);
	void set_expand_h(bool p_expand);
	void set_expand_v(bool p_expand);
	bool get_expand_h() const;
	bool get_expand_v() const;
	void set_scroll_h(bool p_scroll);
	void set_scroll_v(bool p_scroll);
	bool get_scroll_h() const;
	bool get_scroll_v() const;
	RangeBase *get_h_range() const;
	RangeBase *get_v_range() const;

	explicit ScrollBox(bool p_buttons);
	~ScrollBox() override;
};

} // namespace GUI
