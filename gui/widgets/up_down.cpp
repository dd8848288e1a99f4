#include "gui/widgets/up_down.h"

#include "gui/base/painter.h"
#include "gui/base/skin.h"

namespace GUI {

void UpDown::resize(const Point &p_new_size) {
	size = p_new_size;
}

void UpDown::mouse_button(const Point &p_pos, int p_button, bool p_pressed, int p_modifier_mask) {
	RangeBase *range = get_range();
	if (!range || !p_pressed)
		return;
	bool upper = p_pos.y < size.y / 2;
	switch (p_button) {
		case BUTTON_LEFT:
			range->set(range->get() + (upper ? range->get_step() : -range->get_step()));
			break;
		case BUTTON_MIDDLE:
			range->set(range->get() + (upper ? range->get_page() : -range->get_page()));
			break;
		case BUTTON_RIGHT:
			range->set(upper ? range->get_max() : range->get_min());
			break;
		case BUTTON_WHEEL_UP:
			range->set(range->get() + range->get_step());
			break;
		case BUTTON_WHEEL_DOWN:
			range->set(range->get() - range->get_step());
			break;
	}
}

void UpDown::draw_arrow(Painter *p_painter, int p_margin, int p_width, int p_half, int p_base, int p_height, bool p_up) {
	// Rows one pixel high, as wide as the arrow allows and no more rows than
	// the half holds, centred in it; both counts even so the sides are
	// straight. Only the rows inside the widget's height are drawn: a margin
	// far below 0 (the skin's, which a script may set to anything) makes an
	// arrow far larger than the widget.
	int rows = int((Sint64(p_width) + 1) / 2);
	Sint64 top = p_base;
	if (rows < p_half)
		top += (p_half - rows) / 2;
	else
		rows = p_half;
	int even_width = p_width & ~1;
	int even_rows = rows & ~1;
	if (even_rows == 0)
		return;
	const Color &arrow = color(COLOR_UPDOWN);
	Sint64 first = top < 0 ? -top : 0;
	Sint64 last = Sint64(p_height) - top;
	if (last > even_rows)
		last = even_rows;
	for (Sint64 i = first; i < last; i++) {
		Sint64 from_tip = p_up ? i : even_rows - 1 - i;
		// Two sizes multiplied: in 64 bits, as a tall spin box passes the int range.
		int inset = int(((even_rows - 1 - from_tip) * (even_width / 2)) / even_rows);
		p_painter->draw_fill_rect(Point(saturate(Sint64(p_margin) + inset), int(top + i)), Point(even_width - 2 * inset - 1, 1), arrow);
	}
}

// In 64 bits and held to the int's range: the margin is the skin's.
void UpDown::draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) {
	Painter *painter = get_painter();
	if (!painter || !get_range())
		return;
	Sint64 margin = constant(C_UPDOWN_MARGIN);
	Sint64 width = Sint64(p_size.x) - 2 * margin;
	Sint64 height = Sint64(p_size.y) - 2 * margin;
	if (constant(C_UPDOWN_ARROW_SIZE) <= 0) {
		BitmapID picture = bitmap(BITMAP_UPDOWN);
		if (picture < 0)
			return;
		Point picture_size = painter->get_bitmap_size(picture);
		painter->draw_bitmap(picture, Point(saturate(margin + (width - picture_size.x) / 2), saturate(margin + (height - picture_size.y) / 2)), Color(255, 255, 255));
		return;
	}
	Sint64 half = height / 2;
	if (width <= 0 || half <= 0)
		return;
	draw_arrow(painter, saturate(margin), saturate(width), saturate(half), saturate(margin), p_size.y, true);
	draw_arrow(painter, saturate(margin), saturate(width), saturate(half), saturate(margin + half), p_size.y, false);
}

Point UpDown::get_minimum_size_internal() {
	Painter *painter = get_painter();
	if (!painter)
		return Point();
	int arrow = constant(C_UPDOWN_ARROW_SIZE);
	Point size;
	if (arrow >= 1) {
		size = Point(arrow, saturate(2 * Sint64(arrow)));
	} else {
		BitmapID picture = bitmap(BITMAP_UPDOWN);
		if (picture >= 0)
			size = painter->get_bitmap_size(picture);
	}
	int twice_margin = saturate(2 * Sint64(constant(C_UPDOWN_MARGIN)));
	return size + Point(twice_margin, twice_margin);
}

String UpDown::get_type() {
	return "UpDown";
}

} // namespace GUI
