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
		// Summed in 64 bits: a long line of wide glyphs is wider than an int.
		Sint64 width = 0;
		for (int i = start; i < end; i++)
			width += painter->get_font_char_width(label_font, text[i]);
		cache.width = saturate(width);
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

// In 64 bits: the widest line may reach the int's edge, and the lines of a
// long text times the font's height pass it.
Point Label::get_minimum_size_internal() {
	Sint64 margin = constant(C_LABEL_MARGIN);
	Painter *painter = get_window() ? get_painter() : nullptr;
	if (!painter || !line_cache)
		return Point(saturate(2 * margin), saturate(2 * margin));
	Sint64 abs_x = shadow_offset.x < 0 ? -Sint64(shadow_offset.x) : shadow_offset.x;
	Sint64 abs_y = shadow_offset.y < 0 ? -Sint64(shadow_offset.y) : shadow_offset.y;
	Sint64 height = 2 * margin + Sint64(painter->get_font_height(font(FONT_LABEL))) * line_count + 2 * Sint64(shadow_size) + abs_y;
	Sint64 width = 2 * margin + widest_line + 2 * Sint64(shadow_size) + abs_x;
	return Point(saturate(width), saturate(height));
}

void Label::draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) {
	Painter *painter = get_painter();
	if (!line_cache || !painter)
		return;
	FontID label_font = font(FONT_LABEL);
	int height = painter->get_font_height(label_font);
	int ascent = painter->get_font_ascent(label_font);
	// Places are worked out in 64 bits and held to the int's range where
	// they are drawn: a line may be as wide as an int holds, a long text has
	// lines past it, and the shadow's numbers are the script's.
	Sint64 margin = constant(C_LABEL_MARGIN);
	Sint64 s = shadow_size;
	Sint64 ox = shadow_offset.x;
	Sint64 oy = shadow_offset.y;
	// The shadow on the left or top may reach past the margin: the text moves
	// over by what sticks out.
	Sint64 sx = s - ox > 0 ? s - ox : 0;
	Sint64 sy = s - oy > 0 ? s - oy : 0;
	const Color &shadow_color = color(COLOR_LABEL_FONT_SHADOW);
	const Color &text_color = color(COLOR_LABEL_FONT);
	auto at = [](Sint64 p_x, Sint64 p_y) { return Point(saturate(p_x), saturate(p_y)); };

	for (int i = 0; i < line_count; i++) {
		const LineCache &line = line_cache[i];
		Sint64 x = 0;
		Sint64 y = margin + Sint64(i) * height + ascent;
		switch (align) {
			case ALIGN_LEFT:
				x = margin + sx;
				y += sy;
				break;
			case ALIGN_CENTER:
				x = (Sint64(p_size.x) - line.width) / 2 + sx;
				y += sy;
				break;
			case ALIGN_RIGHT:
				x = Sint64(p_size.x) - line.width - margin + (-(ox + s) < 0 ? -(ox + s) : 0);
				y += sy;
				break;
		}
		if (s > 0 || (s < 0 && (ox != 0 || oy != 0))) {
			painter->draw_text(label_font, at(x + ox + s, y + oy), line.text, shadow_color);
			painter->draw_text(label_font, at(x + ox - s, y + oy), line.text, shadow_color);
			painter->draw_text(label_font, at(x + ox, y + oy + s), line.text, shadow_color);
			painter->draw_text(label_font, at(x + ox, y + oy - s), line.text, shadow_color);
		} else if (s == 0 && (ox != 0 || oy != 0)) {
			painter->draw_text(label_font, at(x + ox, y + oy), line.text, shadow_color);
		}
		painter->draw_text(label_font, at(x, y), line.text, text_color);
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
