// What scroll bars and sliders share: the measures they take along their
// axis, so that one piece of code serves both orientations (a horizontal
// widget measures x where a vertical one measures y, and its track box's
// left margin where the other takes the top one), and the relative drag of
// their grabbers.
#pragma once

#include "gui/base/style_box.h"
#include "gui/base/types.h"
#include "gui/widgets/range.h"

namespace GUI {

class Painter;

struct RangeTrack {
	bool horizontal;
	int length = 0; // the widget's size along the axis
	int thickness = 0; // and across it
	int lead = 0; // the track box's margin where the axis starts (left or top)
	int cross_lead = 0; // its margin where the other axis starts
	int margins = 0; // both of its margins along the axis
	int cross_margins = 0; // both across

	int along(const Point &p_point) const { return horizontal ? p_point.x : p_point.y; }
	int across(const Point &p_point) const { return horizontal ? p_point.y : p_point.x; }
	Point make_point(int p_along, int p_across) const { return horizontal ? Point(p_along, p_across) : Point(p_across, p_along); }

	RangeTrack(Painter *p_painter, const StyleBox &p_track, int p_orientation, const Point &p_size);
};

// A drag of a grabber, relative to where it was taken: the pointer's
// movement since the press moves the unit value by as much, so the grabber
// keeps its offset from the pointer.
struct RangeDrag {
	bool dragging = false;
	float from = 0; // the pointer as a fraction of the free track, at the press
	float unit = 0; // the range's unit value at the press

	void start(double p_fraction, RangeBase *p_range) {
		dragging = true;
		from = float(p_fraction);
		unit = float(p_range->get_unit_value());
	}
	// The unit value the pointer, now at p_fraction of the track, asks for.
	double unit_at(double p_fraction) const { return p_fraction - from + unit; }
};

// A length or place computed from a range, in whole pixels: truncated
// towards zero, held within the int range (a page or value far out of scale
// must not overflow the conversion), and 0 for a value that is no number.
int range_to_pixels(double p_value);

} // namespace GUI
