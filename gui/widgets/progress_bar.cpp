/*
 * Lays out a frame, a fill and a line of text anew at each drawing, from whatever the range holds
 * then. Fill and text share one inner box, the widget's size less the frame's minimum size.
 */
#include "gui/widgets/progress_bar.h"

#include "gui/base/painter.h"
#include "gui/base/skin.h"
#include "gui/widgets/range_track.h"

namespace GUI {

void ProgressBar::set_suffix(const String &p_suffix) {
	suffix = p_suffix;
}

void ProgressBar::draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) {
	Painter *painter = get_painter();
	if (!painter)
		return;
	const StyleBox &frame = stylebox(SB_PROGRESSBAR_FRAME);
	painter->draw_stylebox(frame, Point(), p_size);
	RangeBase *range = get_range();
	if (!range)
		return;
	Point inner = p_size - painter->get_stylebox_min_size(frame);
	Point origin = painter->get_stylebox_offset(frame);
	double unit = range->get_unit_value();
	// A unit value of 0.25 in an inner width of 200 fills 50 pixels; at 0 or below no box is
	// drawn.
	if (unit > 0)
		painter->draw_stylebox(stylebox(SB_PROGRESSBAR_PROGRESS), origin, Point(range_to_pixels(unit * inner.x), inner.y));

	FontID text_font = font(FONT_PROGRESSBAR);
	String text = range->get_as_text() + suffix;
	// In 64 bits: the suffix may make the text as wide as an int holds.
	Sint64 x = origin.x + (Sint64(inner.x) - painter->get_font_string_width(text_font, text)) / 2;
	// Centred by the font's height, then lowered by its ascent: an inner height of 20, a font
	// height of 12 and an ascent of 9 give origin.y + 4 + 9.
	int y = origin.y + (inner.y - painter->get_font_height(text_font)) / 2 + painter->get_font_ascent(text_font);
	painter->draw_text(text_font, Point(saturate(x), y), text, color(COLOR_PROGRESSBAR_FONT), -1);
}

Point ProgressBar::get_minimum_size_internal() {
	Painter *painter = get_painter();
	if (!painter)
		return Point();
	Point frame = painter->get_stylebox_min_size(stylebox(SB_PROGRESSBAR_FRAME));
	// Only the height allows for the text. A bar narrower than its text makes x fall left of the
	// inner box.
	return Point(frame.x, painter->get_font_height(font(FONT_PROGRESSBAR)) + frame.y + 2 * constant(C_PROGRESSBAR_MARGIN));
}

} // namespace GUI
