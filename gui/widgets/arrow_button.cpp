/*
 * Turns clicks into steps of a range and draws an arrow over a style box chosen by the button's
 * state. set_range() ties the two both ways: pressed_signal leads to step_handler(), which writes
 * the range, and the range's range_changed_signal leads to range_handler(), which hides, shows or
 * redraws the button. The minimum size and the drawing both try the bitmap first and fall back to
 * the drawn arrow.
 */
#include "gui/widgets/arrow_button.h"

#include "gui/base/painter.h"
#include "gui/base/skin.h"

namespace GUI {

BitmapID ArrowButton::arrow_bitmap() {
	switch (dir) {
		case UP:
			return bitmap(BITMAP_ARROW_UP);
		case LEFT:
			return bitmap(BITMAP_ARROW_LEFT);
		case DOWN:
			return bitmap(BITMAP_ARROW_DOWN);
		case RIGHT:
			return bitmap(BITMAP_ARROW_RIGHT);
	}
	return INVALID_BITMAP_ID;
}

void ArrowButton::step_handler() {
	if (!range)
		return;
	// With a page of 40 and page_increment set, a click moves the value by 10.
	double step = page_increment ? 0.25 * range->get_page() : range->get_step();
	switch (dir) {
		case UP:
		case LEFT:
			range->set(range->get() - step);
			break;
		case DOWN:
		case RIGHT:
			range->set(range->get() + step);
			break;
	}
}

void ArrowButton::range_handler() {
	if (auto_hide && range) {
		// A range from 0 to 100 with a page of 100 gives 0 and hides the button; a page of 40
		// leaves 60 and shows it again.
		if (range->get_max() - range->get_min() - range->get_page() <= 0)
			hide();
		else
			show();
	}
	update();
}

void ArrowButton::set_dir(int p_dir) {
	dir = p_dir;
	update();
}

int ArrowButton::get_dir() const {
	return dir;
}

void ArrowButton::set_range(RangeBase *p_range) {
	// The old range is disconnected before the pointer changes, or its changes would go on running
	// range_handler() against the new one. With null the click stays connected and step_handler()
	// returns early.
	if (range)
		range->range_changed_signal.disconnect(Method(this, &ArrowButton::range_handler));
	range = p_range;
	if (p_range)
		p_range->range_changed_signal.connect(Method(this, &ArrowButton::range_handler));
	// Refused when already connected: one step per click.
	pressed_signal.connect(Method(this, &ArrowButton::step_handler));
}

void ArrowButton::set_auto_hide(bool p_enable) {
	auto_hide = p_enable;
}

void ArrowButton::set_page_increment(bool p_enable) {
	page_increment = p_enable;
}

String ArrowButton::get_type() {
	return "ArrowButton";
}

Point ArrowButton::get_minimum_size_internal() {
	Painter *painter = get_painter();
	if (!painter)
		return Point();
	Point size = painter->get_stylebox_min_size(stylebox(SB_ARROWBUTTON_NORMAL), false);
	BitmapID arrow = arrow_bitmap();
	int arrow_size = constant(C_ARROWBUTTON_ARROW_SIZE);
	if (arrow >= 0)
		size += painter->get_bitmap_size(arrow);
	else if (arrow_size > 0 && !no_minsize)
		size += Point(arrow_size, arrow_size);
	int displacement = constant(C_ARROWBUTTON_DISPLACEMENT);
	return size + Point(displacement, displacement);
}

void ArrowButton::draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) {
	Painter *painter = get_painter();
	if (!painter)
		return;
	bool displaced = false;
	switch (get_draw_mode()) {
		case DRAW_NORMAL:
			painter->draw_stylebox(stylebox(SB_ARROWBUTTON_NORMAL), Point(), p_size);
			break;
		case DRAW_PRESSED:
			painter->draw_stylebox(stylebox(SB_ARROWBUTTON_PRESSED), Point(), p_size);
			displaced = true;
			break;
		case DRAW_HOVER: {
			const StyleBox &hover = stylebox(SB_ARROWBUTTON_HOVER);
			painter->draw_stylebox(hover.mode != StyleBox::MODE_NONE ? hover : stylebox(SB_ARROWBUTTON_NORMAL), Point(), p_size);
			break;
		}
		case DRAW_DISABLED:
			break; // no background; the arrow and the focus box still show
	}

	// The normal box's margins serve in all modes, so the arrow does not shift when the hover or
	// pressed box has other margins.
	const StyleBox &normal = stylebox(SB_ARROWBUTTON_NORMAL);
	// In 64 bits, held to the int's range: the margins and the displacement
	// are the skin's, which a script may set to anything.
	Sint64 left = painter->get_stylebox_margin(normal, MARGIN_LEFT);
	Sint64 top = painter->get_stylebox_margin(normal, MARGIN_TOP);
	Sint64 right = painter->get_stylebox_margin(normal, MARGIN_RIGHT);
	Sint64 bottom = painter->get_stylebox_margin(normal, MARGIN_BOTTOM);
	int displacement = constant(C_ARROWBUTTON_DISPLACEMENT);
	Point origin(saturate(left), saturate(top));
	if (displaced)
		origin += Point(displacement, displacement);
	// The displacement is taken off in all modes, though only a press moves the origin. With a
	// width of 20, margins of 3 and a displacement of 1 the box is 13 wide: it spans 3 to 16, and
	// 4 to 17 when pressed, still clear of the right margin.
	Point box(saturate(p_size.x - (left + right + displacement)), saturate(p_size.y - (top + bottom + displacement)));

	BitmapID arrow = arrow_bitmap();
	if (arrow >= 0) {
		Point arrow_size = painter->get_bitmap_size(arrow);
		painter->draw_bitmap(arrow, origin + Point(saturate((Sint64(box.x) - arrow_size.x) / 2), saturate((Sint64(box.y) - arrow_size.y) / 2)), Color(255, 255, 255));
	} else if (constant(C_ARROWBUTTON_ARROW_SIZE) > 0 && dir >= UP && dir <= RIGHT) {
		// set_dir() stores any int, so the condition above bounds dir before the cast.
		painter->draw_arrow(origin, box, Direction(dir), color(COLOR_ARROWBUTTON_ARROW_COLOR), true);
	}

	if (has_focus())
		painter->draw_stylebox(stylebox(SB_ARROWBUTTON_FOCUS), Point(), p_size);
}

ArrowButton::ArrowButton(int p_dir, bool p_no_minsize) :
		dir(p_dir),
		no_minsize(p_no_minsize) {
}

ArrowButton::~ArrowButton() {
}

} // namespace GUI
