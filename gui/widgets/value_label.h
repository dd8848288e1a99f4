// ValueLabel: prints the value of a range it watches, with a suffix, and
// reserves room for the widest value the range can hold - every digit of the
// larger bound, the sign, the step's decimals - so the label keeps its width
// while the value changes. A value change redraws it; a change of the
// range's bounds or step measures it again.
//
// The range is not owned, and one given earlier stays connected: its
// changes still reach the label. Without a range nothing is drawn and no
// room is asked for; a range that goes leaves the label without one.
#pragma once

#include "gui/base/widget.h"

namespace GUI {

class RangeBase;

class ValueLabel : public Widget {
	int align = ALIGN_CENTER;
	GoneWatch<RangeBase> range; // not owned; null once it went
	String suffix;

	void value_changed(double p_value);

public:
	enum Align {
		ALIGN_LEFT = 0,
		ALIGN_CENTER = 1,
		ALIGN_RIGHT = 2,
	};

	void set_range(RangeBase *p_range);
	void set_suffix(const String &p_suffix);
	// Any other value draws the text at the left edge.
	void set_align(int p_align);
	int get_align() const;

	void draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) override;
	Point get_minimum_size_internal() override;
};

} // namespace GUI
