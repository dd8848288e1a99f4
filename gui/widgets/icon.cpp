/*
 * Shows one bitmap; drawing and the minimum size both ask get_shown_bitmap, so the room requested
 * fits the picture drawn.
 */
#include "gui/widgets/icon.h"

#include "gui/base/painter.h"
#include "gui/base/skin.h"

namespace GUI {

BitmapID Icon::get_shown_bitmap() {
	return icon >= 0 ? icon : bitmap(BITMAP_ICON_DEFAULT);
}

BitmapID Icon::get_bitmap() const {
	return icon;
}

void Icon::set_bitmap(BitmapID p_bitmap) {
	icon = p_bitmap;
	// The new bitmap may differ in size from the old one.
	check_minimum_size();
	update();
}

String Icon::get_type() {
	return "Icon";
}

void Icon::draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) {
	Painter *painter = get_painter();
	BitmapID shown = get_shown_bitmap();
	if (!painter || shown < 0)
		return;
	Point size = painter->get_bitmap_size(shown);
	// A 32x32 bitmap in a 100x40 area lands at (34, 4); one larger than the area gets a negative
	// offset and sticks out on both sides.
	painter->draw_bitmap(shown, Point((p_size.x - size.x) / 2, (p_size.y - size.y) / 2), Color(255, 255, 255));
}

Point Icon::get_minimum_size_internal() {
	Painter *painter = get_painter();
	BitmapID shown = get_shown_bitmap();
	if (!painter || shown < 0)
		return Point();
	return painter->get_bitmap_size(shown);
}

Icon::Icon(BitmapID p_bitmap) :
		icon(p_bitmap) {
}

} // namespace GUI
