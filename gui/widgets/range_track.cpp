/*
 * Resolves a style box's margins and a widget's size by orientation once, so that callers measure
 * along and across without asking again, and brings computed lengths into a range that int can
 * hold.
 */
#include "gui/widgets/range_track.h"

#include <cmath>

#include "gui/base/painter.h"

namespace GUI {

RangeTrack::RangeTrack(Painter *p_painter, const StyleBox &p_track, int p_orientation, const Point &p_size) :
		horizontal(p_orientation == HORIZONTAL) {
	int left = p_painter->get_stylebox_margin(p_track, MARGIN_LEFT);
	int top = p_painter->get_stylebox_margin(p_track, MARGIN_TOP);
	int right = p_painter->get_stylebox_margin(p_track, MARGIN_RIGHT);
	int bottom = p_painter->get_stylebox_margin(p_track, MARGIN_BOTTOM);
	// The initializer list has set horizontal by now; along and across read it.
	length = along(p_size);
	thickness = across(p_size);
	lead = horizontal ? left : top;
	cross_lead = horizontal ? top : left;
	margins = horizontal ? left + right : top + bottom;
	cross_margins = horizontal ? top + bottom : left + right;
}

int range_to_pixels(double p_value) {
	const double limit = 1 << 30; // far beyond any display, far inside int
	// Tested first: NaN fails both comparisons below and would reach the int conversion, which is
	// undefined for it.
	if (std::isnan(p_value))
		return 0;
	if (p_value > limit)
		return int(limit);
	if (p_value < -limit)
		return -int(limit);
	return int(p_value); // truncates towards zero
}

} // namespace GUI
