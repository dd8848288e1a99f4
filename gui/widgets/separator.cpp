/*
 * Stretches one style box along the separator, centred across it at the box's own minimum
 * thickness, and derives the minimum size from the same box and margin.
 */
#include "gui/widgets/separator.h"

#include "gui/base/painter.h"
#include "gui/base/skin.h"

namespace GUI {

void Separator::draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) {
	Painter *painter = get_painter();
	if (!painter)
		return;
	const StyleBox &line = stylebox(SB_SEPARATOR);
	Point line_size = painter->get_stylebox_min_size(line);
	// In 64 bits: the margin is the skin's, which a script may set to
	// anything.
	Sint64 margin = constant(C_SEPARATOR_EXTRA_MARGIN);
	if (dir == HORIZONTAL)
		painter->draw_stylebox(line, Point(saturate(margin), saturate((Sint64(p_size.y) - line_size.y) / 2)), Point(saturate(p_size.x - 2 * margin), line_size.y));
	else
		painter->draw_stylebox(line, Point(saturate((Sint64(p_size.x) - line_size.x) / 2), saturate(margin)), Point(line_size.x, saturate(p_size.y - 2 * margin)));
}

Point Separator::get_minimum_size_internal() {
	Painter *painter = get_painter();
	if (!painter)
		return Point();
	Point size = painter->get_stylebox_min_size(stylebox(SB_SEPARATOR));
	Sint64 margin = constant(C_SEPARATOR_EXTRA_MARGIN);
	// The same line and margin ask for a height of 4 + 2 * 5 = 14.
	if (dir == HORIZONTAL)
		size.y = saturate(size.y + 2 * margin);
	else
		size.x = saturate(size.x + 2 * margin);
	return size;
}

Separator::Separator(Orientation p_dir) :
		dir(p_dir) {
}

} // namespace GUI
