/*
 * Prepares the font and root container that widget tests measure against, and cuts the painter's
 * log down to the calls a test compares.
 */
#include "tests/gui/support/widget_fixture.h"

using namespace GUI;

void WidgetTest::SetUp() {
	GuiTest::SetUp();
	const int first = 32;
	const int last = 126;
	BitmapID glyphs = painter->create_bitmap(Point(8 * (last - first + 1), 16), MODE_ALPHA_MASK, true);
	FontID font = painter->create_font(16, glyph_ascent);
	// The glyphs lie side by side in one bitmap: 'A' (65) is cut from x = 8 * (65 - 32) = 264.
	for (int c = first; c <= last; c++)
		painter->font_add_char(font, String::CharType(c), glyphs, Rect(8 * (c - first), 0, 8, 16), 0);
	box = fixed_root(Point(200, 100));
	// What the setup itself made the painter log must not show up in a test's calls.
	painter->calls.clear();
}

Lines WidgetTest::drawn(Frame *p_frame, const Point &p_size) {
	painter->calls.clear();
	p_frame->draw(Point(), p_size, Rect(Point(), p_size));
	return painter->texts();
}

Lines WidgetTest::fills_of(const Lines &p_calls, const std::string &p_color) {
	Lines result;
	const std::string prefix = "draw_fill_rect ";
	const std::string suffix = " " + p_color;
	for (const std::string &call : p_calls) {
		// The length check keeps prefix and suffix from sharing characters, so the substr length
		// below cannot wrap around.
		if (call.rfind(prefix, 0) == 0 && call.size() > prefix.size() + suffix.size() &&
				call.compare(call.size() - suffix.size(), suffix.size(), suffix) == 0)
			result.push_back(call.substr(prefix.size(), call.size() - prefix.size() - suffix.size()));
	}
	return result;
}

Lines WidgetTest::texts_of(const Lines &p_calls) {
	const std::string prefix = "draw_text ";
	Lines result;
	for (const std::string &call : p_calls) {
		if (call.rfind(prefix, 0) == 0)
			result.push_back(call.substr(prefix.size()));
	}
	return result;
}
