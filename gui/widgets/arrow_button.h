// ArrowButton: a button showing an arrow (UP, LEFT, DOWN or RIGHT) - the
// skin's arrow bitmap for the direction, or else an arrow drawn to fit. Tied
// to a range, each click steps the range's value (up and left down, down and
// right up) by its step or by a quarter page, and with auto hide the button
// hides itself while the range has nothing to scroll (max - min - page <= 0).
//
// The range is not owned; once it goes the button has none. Only the
// range last given drives auto hide, and a click steps it once however often
// set_range was called.
#pragma once

#include "gui/widgets/base_button.h"
#include "gui/widgets/range.h"

namespace GUI {

class ArrowButton : public BaseButton {
	int dir;
	bool no_minsize; // the drawn arrow adds nothing to the minimum size
	GoneWatch<RangeBase> range; // not owned; null once it went
	bool auto_hide = false;
	bool page_increment = false; // step by a quarter page instead of the range's step

	BitmapID arrow_bitmap();
	void step_handler();
	void range_handler();

public:
	void set_dir(int p_dir);
	int get_dir() const;
	void set_range(RangeBase *p_range);
	// Takes effect at the range's next change.
	void set_auto_hide(bool p_enable);
	void set_page_increment(bool p_enable);

	void draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) override;
	String get_type() override;
	Point get_minimum_size_internal() override;

	explicit ArrowButton(int p_dir = UP, bool p_no_minsize = false);
	~ArrowButton() override;
};

} // namespace GUI
