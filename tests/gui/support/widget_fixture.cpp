#include "tests/gui/support/widget_fixture.h"

using namespace GUI;

void WidgetTest::SetUp() {
	GuiTest::SetUp();
	const int first = 32;
	const int last = 126;
	BitmapID glyphs = painter->create_bitmap(Point(8 * (last - first + 1), 16), MODE_ALPHA_MASK, true);
	FontID font = painter->create_font(16, 12);
	for (int c = first; c <= last; c++)
		painter->font_add_char(font, String::CharType(c), glyphs, Rect(8 * (c - first), 0, 8, 16), 0);
	box = fixed_root(Point(200, 100));
	painter->calls.clear();
}

Lines WidgetTest::drawn(Frame *p_frame, const Point &p_size) {
	painter->calls.clear();
	p_frame->draw(Point(), p_size, Rect(Point(), p_size));
	return painter->texts();
}

Lines WidgetTest::fills_and_texts(Frame *p_frame, const Point &p_size) {
	Lines result;
	for (const std::string &call : drawn(p_frame, p_size)) {
		if (call.rfind("draw_fill_rect ", 0) == 0 || call.rfind("draw_text ", 0) == 0)
			result.push_back(call);
	}
	return result;
}
