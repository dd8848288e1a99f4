/*
 * Supplies a leaf frame's minimum size, drawing and timer access; draw_tree passes straight to
 * draw, as there are no children to walk.
 */
#include "gui/base/widget.h"

#include "gui/base/window.h"

namespace GUI {

void Widget::set_minimum_size(const Point &p_size) {
	minimum_size = p_size;
}

Point Widget::get_minimum_size() {
	if (!get_window())
		return minimum_size;
	Point internal = get_minimum_size_internal();
	// Taken per axis: a set (50,10) and content of (30,20) give (50,20).
	return Point(internal.x > minimum_size.x ? internal.x : minimum_size.x,
			internal.y > minimum_size.y ? internal.y : minimum_size.y);
}

void Widget::draw_tree(const Point &p_global_pos, const Point &p_size, const Rect &p_exposed) {
	draw(p_global_pos, p_size, p_exposed);
}

Point Widget::get_minimum_size_internal() {
	return Point();
}

Timer *Widget::get_timer() const {
	return get_window() ? get_window()->get_timer() : nullptr;
}

} // namespace GUI
