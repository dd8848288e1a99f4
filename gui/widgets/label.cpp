#include "gui/widgets/label.h"

#include "gui/base/painter.h"
#include "gui/base/skin.h"
#include "gui/base/window.h"

namespace GUI {

void Label::free_line_cache() {
	if (line_cache)
		pool_delete_array(line_cache);
	line_cache = nullptr;
	line_count = 0;
	widest_line = 0;
}

void Label::rebuild_line_cache() {
	if (!get_window())
		return;
	Painter *painter = get_painter(); // reports a window without root
	if (!painter)
		return;
	free_line_cache();
	if (text.empty())
		return;

	int count = 1;
	for (int i = 0; i < text.length(); i++) {
		if (text[i] == '\n')
			count++;
	}
	LineCache *lines = pool_new_array(LineCache, count);
	if (!lines)
		return;
	FontID label_font = font(FONT_LABEL);
	int start = 0;
	for (int line = 0; line < count; line++) {
		int end = text.find("\n", start);
		if (end < 0)
			end = text.length();
		LineCache &cache = lines[line];
		cache.end = end;
		cache.text = text.substr(start, end - start);
		for (int i = start; i < end; i++)
			cache.width += painter->get_font_char_width(label_font, text[i]);
		if (cache.width > widest_line)
			widest_line = cache.width;
		start = end + 1;
	}
	line_cache = lines;
	line_count = count;
}

void Label::set_text(const String &p_text) {
	if (p_text == text)
		return;
	text = p_text;
	rebuild_line_cache();
	check_minimum_size();
	update();
}

String Label::get_text() const {
	return text;
}

void Label::set_align(int p_align) {
	align = p_align;
	update();
}

int Label::get_align() const {
	return align;
}

void Label::set_shadow_size(int p_size) {
	shadow_size = p_size;
	check_minimum_size();
}

void Label::set_shadow_offset(const Point &p_offset) {
	shadow_offset = p_offset;
	check_minimum_size();
}

String Label::get_type() {
	return "Label";
}

void Label::set_in_window() {
	rebuild_line_cache();
}

Point Label::get_minimum_size_internal() {
	int margin = constant(C_LABEL_MARGIN);
	Point size(2 * margin, 2 * margin);
	Painter *painter = get_window() ? get_painter() : nullptr;
	if (!painter || !line_cache)
		return size;
	int abs_x = shadow_offset.x < 0 ? -shadow_offset.x : shadow_offset.x;
	int abs_y = shadow_offset.y < 0 ? -shadow_offset.y : shadow_offset.y;
	size.y += painter->get_font_height(font(FONT_LABEL)) * line_count + 2 * shadow_size + abs_y;
	size.x += widest_line + 2 * shadow_size + abs_x;
	return size;
}

void Label::draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) {
	Painter *painter = get_painter();
	if (!line_cache || !painter)
		return;
	FontID label_font = font(FONT_LABEL);
	int height = painter->get_font_height(label_font);
	int ascent = painter->get_font_ascent(label_font);
	int margin = constant(C_LABEL_MARGIN);
	int s = shadow_size;
	int ox = shadow_offset.x;
	int oy = shadow_offset.y;
	// The shadow on the left or top may reach past the margin: the text moves
	// over by what sticks out.
	int sx = s - ox > 0 ? s - ox : 0;
	int sy = s - oy > 0 ? s - oy : 0;
	const Color &shadow_color = color(COLOR_LABEL_FONT_SHADOW);
	const Color &text_color = color(COLOR_LABEL_FONT);

	for (int i = 0; i < line_count; i++) {
		const LineCache &line = line_cache[i];
		int x = 0;
		int y = margin + i * height + ascent;
		switch (align) {
			case ALIGN_LEFT:
				x = margin + sx;
				y += sy;
				break;
			case ALIGN_CENTER:
				x = (p_size.x - line.width) / 2 + sx;
				y += sy;
				break;
			case ALIGN_RIGHT:
				x = p_size.x - line.width - margin + (-(ox + s) < 0 ? -(ox + s) : 0);
				y += sy;
				break;
		}
		if (s > 0 || (s < 0 && (ox != 0 || oy != 0))) {
			painter->draw_text(label_font, Point(x + ox + s, y + oy), line.text, shadow_color);
			painter->draw_text(label_font, Point(x + ox - s, y + oy), line.text, shadow_color);
			painter->draw_text(label_font, Point(x + ox, y + oy + s), line.text, shadow_color);
			painter->draw_text(label_font, Point(x + ox, y + oy - s), line.text, shadow_color);
		} else if (s == 0 && (ox != 0 || oy != 0)) {
			painter->draw_text(label_font, Point(x + ox, y + oy), line.text, shadow_color);
		}
		painter->draw_text(label_font, Point(x, y), line.text, text_color);
	}
}

Label::Label(const String &p_text, int p_align) :
		align(p_align),
		text(p_text) {
	set_fill_vertical(false);
}

Label::~Label() {
	free_line_cache();
}

} // namespace GUI
