/*
 * Checks how TextView wraps, aligns, scrolls and redraws its text, and that it survives losing its
 * range. A painter logs each character, and the fixture joins the log into one string per line, so
 * a whole layout is compared at once. Widths follow from glyphs 8 pixels wide unless a test sets
 * up others, which it does before the wrapping that should use them. The last test frees the view
 * or its range from inside the range's change signal.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "gui/base/skin.h"
#include "gui/widgets/text_view.h"
#include "tests/gui/support/text_fixture.h"
#include "tests/support/test_text.h"

using namespace GUI;

// Logs every character drawn, "(x,y) c", among the other calls.
class CharPainter : public TextPainter {
public:
	// Font and color are left out of the log, so the expectations depend on position and character
	// alone.
	void draw_char(FontID p_font, const Point &p_pos, String::CharType p_char, const Color &p_color) override {
		Call call;
		call.name = "draw_char";
		call.args = to_text(p_pos) + " " + utf8_of(String(p_char));
		calls.push_back(call);
	}
};

class TextViewTest : public TextWidgetTest {
protected:
	RecordingPainter *make_painter() override { return new CharPainter; }

	// Settles before returning, so callers see the text already wrapped. A test that makes several
	// views deletes each one itself before the next.
	TextView *view(const char *p_text, const Point &p_size, int p_align = TextView::ALIGN_LEFT) {
		TextView *v = put(make<TextView>(p_text, p_align), Rect(Point(), p_size));
		settle();
		return v;
	}
	// Spaces 5 pixels wide in font 0; the letters stay 8.
	void narrow_spaces() {
		// Has to run before view(), since a view does not wrap the same text again when glyph
		// widths change.
		BitmapID glyph = painter->create_bitmap(Point(5, 16), MODE_ALPHA_MASK, true);
		painter->font_add_char(0, ' ', glyph, Rect(0, 0, 5, 16), 0);
	}
	// The view's words as drawn, line by line from the top: "y: word@x ...",
	// a word being characters drawn one glyph apart.
	Lines lines_drawn(TextView *p_view) {
		// Keyed by the baseline y, so the map hands the lines back from top to bottom whatever the
		// drawing order.
		std::map<int, std::string> lines;
		int last_x = 0;
		int last_y = -1;
		for (const RecordingPainter::Call &call : painter->calls_named("draw_char")) {
			int x = 0;
			int y = 0;
			char c = 0;
			sscanf(call.args.c_str(), "(%d,%d) %c", &x, &y, &c);
			std::string &line = lines[y];
			if (y == last_y && x == last_x + 8) {
				// The character goes before the '@' of the last word: "ab@0 c@24" with a d at 32
				// becomes "ab@0 cd@24". In a line of one word rfind() finds no space, and npos + 1
				// wraps to 0, the line's start.
				line.insert(line.find('@', line.rfind(' ') + 1), 1, c);
			} else {
				line += (line.empty() ? "" : " ") + std::string(1, c) + "@" + std::to_string(x);
			}
			last_x = x;
			last_y = y;
		}
		Lines result;
		for (const auto &line : lines)
			result.push_back(std::to_string(line.first) + ": " + line.second);
		return result;
	}
	Lines drawn_lines(TextView *p_view) {
		// Drops what earlier drawing logged, or its characters would be mixed into these lines.
		painter->calls.clear();
		p_view->draw(Point(), p_view->get_size_cache(), Rect(Point(), p_view->get_size_cache()));
		return lines_drawn(p_view);
	}
};

TEST_F(TextViewTest, WordsWrapIntoLines) {
	struct Case {
		const char *name;
		const char *text;
		int width;
		int lines; // the range's max
		Lines drawn; // font 16 high, ascent 13
	};
	// Baselines are 13 + 16 × line. At width 48, "aaa bbb" needs 24 + 8 + 24 = 56, so bbb moves
	// down. At width 40 the 56 pixels of aaaaaaa fit nowhere: the first line stays empty, and the
	// word goes on the second at 29 with bb and cc after it, past the edge.
	const Case cases[] = {
		{ "blanks collapse to one space", "ab  cd", 200, 1, { "13: ab@0 cd@24" } },
		{ "an empty line between", "a\n\nb", 200, 3, { "13: a@0", "45: b@0" } },
		{ "a trailing newline", "a\n", 200, 2, { "13: a@0" } },
		{ "the empty text", "", 200, 1, {} },
		{ "a word crossing the edge moves whole", "aaa bbb", 48, 2, { "13: aaa@0", "29: bbb@0" } },
		{ "a word wider than the view keeps its paragraph", "aaaaaaa bb cc\ndd", 40, 3,
				{ "29: aaaaaaa@0 bb@64 cc@88", "45: dd@0" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		TextView *v = view(c.text, Point(c.width, 100));
		EXPECT_EQ(v->get_range()->get_max(), c.lines);
		EXPECT_EQ(v->get_range()->get_page(), 6); // 100 / 16
		EXPECT_EQ(drawn_lines(v), c.drawn);
		pool_delete(v);
	}
}

TEST_F(TextViewTest, TwoFortyPixelWordsFitAHundred) {
	narrow_spaces();
	// Two words take 40 + 5 + 40 = 85 pixels; a third would end at 130, past the 100.
	TextView *v = view("aaaaa bbbbb ccccc ddddd eeeee", Point(100, 100));
	EXPECT_EQ(v->get_range()->get_max(), 3);
	EXPECT_EQ(drawn_lines(v), Lines({ "13: aaaaa@0 bbbbb@45", "29: ccccc@0 ddddd@45", "45: eeeee@0" }));
}

TEST_F(TextViewTest, AlignmentPlacesTheLine) {
	narrow_spaces();
	struct Case {
		const char *text;
		int width;
		int align;
		const char *drawn;
	};
	// "aa bb" is 16 + 5 + 16 = 37 wide, which leaves 63 of 100; centering halves that to 31. Three
	// words take 58 of 69, and the 11 left give each gap 11 / 2 = 5 more, so the last pixel stays
	// unused.
	const Case cases[] = {
		{ "aa bb", 100, TextView::ALIGN_LEFT, "13: aa@0 bb@21" },
		{ "aa bb", 100, TextView::ALIGN_CENTER, "13: aa@31 bb@52" }, // free 63
		{ "aa bb", 100, TextView::ALIGN_RIGHT, "13: aa@63 bb@84" },
		{ "aa bb", 48, TextView::ALIGN_FILL, "13: aa@0 bb@32" }, // free 11, one gap
		{ "aa bb cc", 69, TextView::ALIGN_FILL, "13: aa@0 bb@26 cc@52" }, // free 11, two gaps of 5
		{ "aa bb", 100, 7, "13: aa@0 bb@21" }, // any other value: left
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.align));
		TextView *v = view(c.text, Point(c.width, 20), c.align);
		EXPECT_EQ(drawn_lines(v), Lines({ c.drawn }));
		pool_delete(v);
	}
}

TEST_F(TextViewTest, TheRangePicksTheLinesDrawn) {
	// A font 10 high in a view 95 high: a page of 9 and ten lines drawn,
	// the tenth in part.
	BitmapID glyphs = painter->create_bitmap(Point(8, 10), MODE_ALPHA_MASK, true);
	// Height 10 and ascent 8 put the baselines at 8 + 10 × row. The tenth row starts at 90, inside
	// the 95, though its baseline 98 is below the edge.
	FontID small = painter->create_font(10, 8);
	for (char c = 'a'; c <= 'z'; c++)
		painter->font_add_char(small, c, glyphs, Rect(0, 0, 8, 10), 0);
	skin->set_font(FONT_TEXT_VIEW, small);
	TextView *v = view("a\nb\nc\nd\ne\nf\ng\nh\ni\nj\nk\nl", Point(100, 95));
	EXPECT_EQ(v->get_range()->get_page(), 9);
	Lines all = drawn_lines(v);
	ASSERT_EQ(all.size(), 10u);
	EXPECT_EQ(all.front(), "8: a@0");
	EXPECT_EQ(all.back(), "98: j@0");
	// The value is the index of the first line drawn: 2 skips a and b, and ten lines from c end at
	// l.
	v->get_range()->set(2);
	all = drawn_lines(v);
	EXPECT_EQ(all.front(), "8: c@0");
	EXPECT_EQ(all.back(), "98: l@0");
}

TEST_F(TextViewTest, TheSameTextAgainChangesNothing) {
	// "aaa bbb" takes 56 of the 60 pixels and a third word would need 88, hence two lines.
	TextView *v = view("aaa bbb ccc ddd", Point(60, 100));
	EXPECT_EQ(v->get_range()->get_max(), 2);
	// A font twice as wide would wrap into more lines: the same text is
	// not wrapped again, nor redrawn.
	BitmapID glyphs = painter->create_bitmap(Point(16, 16), MODE_ALPHA_MASK, true);
	FontID wide = painter->create_font(16, 13);
	for (char c = ' '; c <= 'z'; c++)
		painter->font_add_char(wide, c, glyphs, Rect(0, 0, 16, 16), 0);
	skin->set_font(FONT_TEXT_VIEW, wide);
	v->set_text("aaa bbb ccc ddd");
	EXPECT_EQ(dirty_rects(), Lines());
	EXPECT_EQ(v->get_range()->get_max(), 2);
	// One letter less is a new text, so it is wrapped with the wide font: a word of three takes
	// 48, two never fit in 60, and each gets its own line.
	v->set_text("aaa bbb ccc dd");
	EXPECT_NE(dirty_rects(), Lines());
	EXPECT_EQ(v->get_range()->get_max(), 4);
	EXPECT_EQ(utf8_of(v->get_text()), "aaa bbb ccc dd");
}

TEST_F(TextViewTest, WithoutARangeNothingIsDrawn) {
	TextView *v = view("some words", Point(100, 100));
	// Both a new text and a new size have to be taken without a range to report the lines to.
	v->set_range(nullptr);
	v->set_text("other words");
	EXPECT_EQ(drawn_lines(v), Lines());
	v->resize(Point(50, 50));
	EXPECT_EQ(v->get_minimum_size_internal(), Point(1, 1));
	EXPECT_EQ(utf8_of(v->get_type()), "TextView");
}

// Frees what it is given at the range's first change: the view, or the
// range it shows without owning it.
struct RangeChangeSpy : public SignalTarget {
	// A case sets just one of these two, and the other stays null.
	TextView *view = nullptr;
	RangeBase *range = nullptr;
	int heard = 0;

	void changed() {
		heard++;
		if (view)
			pool_delete(view);
		if (range)
			pool_delete(range);
		// Forgetting the pointers keeps a second change from freeing the same object again.
		view = nullptr;
		range = nullptr;
	}
};

TEST_F(TextViewTest, AHandlerOfTheRangeMayFreeTheViewOrItsRangeWhileItWraps) {
	struct Case {
		const char *what;
		bool free_view;
		bool shared_range;
		std::function<void(TextView *)> act;
	};
	// Each act alters the range. "one two three" needs 104 pixels of 100, so the view's own range
	// goes from one line to two; the resize to 30 × 40 cuts its page from 6 to 40 / 16 = 2.
	const Case cases[] = {
		{ "the view, from set_text", true, false, [](TextView *p_view) { p_view->set_text("one two three"); } },
		{ "the view, from a resize", true, false, [](TextView *p_view) { p_view->resize(Point(30, 40)); } },
		{ "a shared range, from set_text", false, true, [](TextView *p_view) { p_view->set_text("one two three"); } },
		{ "a shared range, from a resize", false, true, [](TextView *p_view) { p_view->resize(Point(30, 40)); } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		TextView *v = view("some words", Point(100, 100));
		RangeChangeSpy spy;
		RangeBase *range = v->get_range();
		if (c.shared_range) {
			range = pool_new(Range);
			v->set_range(range, false);
		}
		// Connected only after the first wrap and set_range(), so the spy hears nothing but the
		// act's own change.
		range->range_changed_signal.connect(Method(&spy, &RangeChangeSpy::changed));
		if (c.free_view)
			spy.view = v;
		else
			spy.range = range;
		c.act(v);
		EXPECT_EQ(spy.heard, 1);
		// The handler has freed v by now, so it must be neither read nor deleted again.
		if (c.free_view)
			continue;
		// The view goes on without a range, and draws nothing.
		EXPECT_EQ(v->get_range(), nullptr);
		EXPECT_EQ(drawn_lines(v), Lines());
		pool_delete(v);
	}
}
