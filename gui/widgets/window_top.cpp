/*
 * Paints a title bar and turns left-button motion over it into moves of its window; the minimum
 * height and the drawing use the same box and font, so at that height the title line fits exactly.
 */
#include "gui/widgets/window_top.h"

#include "gui/base/painter.h"
#include "gui/base/skin.h"
#include "gui/base/window.h"

namespace GUI {

void WindowTop::set_text(const String &p_text) {
	text = p_text;
	update();
}

Point WindowTop::get_minimum_size_internal() {
	Painter *painter = get_window() ? get_painter() : nullptr;
	if (!painter)
		return Point();
	return Point(0, painter->get_stylebox_min_size(stylebox(SB_WINDOWTOP)).y + painter->get_font_height(font(FONT_WINDOWTOP)));
}

void WindowTop::draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) {
	Painter *painter = get_painter();
	if (!painter)
		return;
	const StyleBox &box = stylebox(SB_WINDOWTOP);
	painter->draw_stylebox(box, Point(), p_size);
	FontID title_font = font(FONT_WINDOWTOP);
	Point offset = painter->get_stylebox_offset(box);
	// The height beyond the minimum, half of which goes above the text: a bar 30 high with a box
	// minimum of 8 and a font height of 16 leaves 6, lowering the baseline by 3.
	int spare = p_size.y - painter->get_stylebox_min_size(box).y - painter->get_font_height(title_font);
	Point at(offset.x, offset.y + painter->get_font_ascent(title_font) + spare / 2);
	painter->draw_text(title_font, at, text, color(COLOR_WINDOWTOP_FONT), -1);
}

void WindowTop::mouse_motion(const Point &p_pos, const Point &p_motion, int p_button_mask) {
	Window *window = get_window();
	if (window && (p_button_mask & BUTTON_MASK_LEFT))
		window->set_pos(window->get_pos() + p_motion);
}

WindowTop::WindowTop(const String &p_text) :
		text(p_text) {
}

WindowTop::~WindowTop() {
}

} // namespace GUI
