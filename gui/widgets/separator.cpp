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
	int margin = constant(C_SEPARATOR_EXTRA_MARGIN);
	if (dir == HORIZONTAL)
		painter->draw_stylebox(line, Point(margin, (p_size.y - line_size.y) / 2), Point(p_size.x - 2 * margin, line_size.y));
	else
		painter->draw_stylebox(line, Point((p_size.x - line_size.x) / 2, margin), Point(line_size.x, p_size.y - 2 * margin));
}

Point Separator::get_minimum_size_internal() {
	Painter *painter = get_painter();
	if (!painter)
		return Point();
	Point size = painter->get_stylebox_min_size(stylebox(SB_SEPARATOR));
	int margin = constant(C_SEPARATOR_EXTRA_MARGIN);
	if (dir == HORIZONTAL)
		size.y += 2 * margin;
	else
		size.x += 2 * margin;
	return size;
}

Separator::Separator(Orientation p_dir) :
		dir(p_dir) {
}

} // namespace GUI
