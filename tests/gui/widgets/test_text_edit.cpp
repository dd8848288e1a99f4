#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "gui/base/painter.h"
#include "gui/widgets/text_edit.h"
#include "tests/gui/support/gui_test_text.h"
#include "tests/gui/support/text_fixture.h"
#include "tests/support/report_recorder.h"

using namespace GUI;

// With the default skin and font 0 (16 high, ascent 13, 8-pixel glyphs) a
// row is 17 high (a spacing of 1), the text starts at x 2 inside the box's
// frame of 2, row v stands on the baseline 13 + 17v, and an area 100 high
// shows (100 - 4) / 17 = 5 rows.
static const char *const CURSOR = "(0,0,0)";

// Counts the area's announcements into the log; may destroy the area from
// inside one.
struct TextEditSpy : public SignalTarget {
	Lines *log = nullptr;
	TextEdit *edit = nullptr;
	bool destroy = false;

	void changed() {
		log->push_back("changed");
		if (destroy) {
			destroy = false;
			pool_delete(edit);
		}
	}
	void listen(TextEdit *p_edit) {
		edit = p_edit;
		p_edit->text_changed_signal.connect(Method(this, &TextEditSpy::changed));
	}
};

class TextEditTest : public TextWidgetTest {
protected:
	TextEditSpy spy;

	void SetUp() override {
		TextWidgetTest::SetUp();
		spy.log = &events;
	}

	// A focused area at (0,0) in the root holding p_text, listened to,
	// with a clean log.
	TextEdit *area(const char *p_text, const Point &p_size = Point(100, 100)) {
		TextEdit *edit = put(make<TextEdit>(), Rect(Point(), p_size));
		edit->set_text(p_text);
		spy.listen(edit);
		root->set_focus(edit);
		settle();
		return edit;
	}
	static std::string text_of(TextEdit *p_edit) { return utf8_of(p_edit->get_text()); }
	static Point cursor_of(TextEdit *p_edit) { return Point(p_edit->get_row(), p_edit->get_col()); }
	// The rows drawn, one text per row, read from the glyphs' baselines.
	Lines rows_drawn(TextEdit *p_edit) {
		Lines rows;
		int baseline = -1;
		for (const std::string &call : texts_of(drawn(p_edit, p_edit->get_size_cache()))) {
			// "(x,y) c (r,g,b)"
			int y = std::stoi(call.substr(call.find(',') + 1));
			if (y != baseline)
				rows.push_back("");
			baseline = y;
			rows.back() += call.substr(call.find(' ') + 1, call.rfind(' ') - call.find(' ') - 1);
		}
		return rows;
	}
	static std::string range_of(TextEdit *p_edit) {
		RangeBase *range = p_edit->get_range();
		return "max " + utf8_of(String::num(range->get_max())) + ", page " + utf8_of(String::num(range->get_page())) +
				", value " + utf8_of(String::num(range->get()));
	}
};

TEST_F(TextEditTest, LineFeedsMakeTheRows) {
	struct Case {
		const char *text;
		const char *want;
		size_t changes; // one per row break and one per row inserted
	};
	const Case cases[] = {
		{ "", "\n", 1 },
		{ "a\nb", "a\nb\n", 3 },
		{ "a\r\nb", "a\nb\n", 3 },
		{ "a\n", "a\n\n", 3 },
		{ "\n\n", "\n\n\n", 5 },
		{ "a\rb", "ab\n", 1 },
	};
	TextEdit *fresh = make<TextEdit>();
	EXPECT_EQ(text_of(fresh), "\n");
	pool_delete(fresh);
	TextEdit *edit = area("");
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		events.clear();
		edit->set_text(c.text);
		EXPECT_EQ(text_of(edit), c.want);
		EXPECT_EQ(cursor_of(edit), Point(0, 0));
		EXPECT_EQ(events.size(), c.changes);
	}
	edit->set_text("a\nbc");
	EXPECT_EQ(utf8_of(edit->get_line(1)), "bc");
	EXPECT_EQ(utf8_of(edit->get_line(2)), "");
	EXPECT_EQ(utf8_of(edit->get_line(-1)), "");
	edit->clear();
	EXPECT_EQ(text_of(edit), "\n");
	EXPECT_EQ(utf8_of(edit->get_type()), "Frame");
	EXPECT_EQ(edit->get_minimum_size(), Point(4, 4));
}

TEST_F(TextEditTest, KeystrokesEditTheRows) {
	struct Case {
		const char *what;
		const char *text;
		Point cursor; // row, column
		int max_chars;
		bool readonly;
		std::vector<Keystroke> keys;
		const char *want_text;
		Point want_cursor;
		Lines want_events;
	};
	const Keystroke backspace = stroke(KEY_BACKSPACE);
	const Keystroke del = stroke(KEY_DELETE);
	const Keystroke enter = stroke(KEY_RETURN);
	const Lines once = { "changed" };
	const Case cases[] = {
		{ "backspace at the start of a row joins it to the row above", "ab\ncd", Point(1, 0), 0, false, { backspace },
				"abcd\n", Point(0, 2), once },
		{ "backspace at the very start", "ab", Point(0, 0), 0, false, { backspace }, "ab\n", Point(0, 0), {} },
		{ "backspace", "abc", Point(0, 2), 0, false, { backspace }, "ac\n", Point(0, 1), once },
		{ "delete at the end of the last row", "ab\ncd", Point(1, 2), 0, false, { del }, "ab\ncd\n", Point(1, 2), {} },
		{ "delete at the end of a row joins the next", "ab\ncd", Point(0, 2), 0, false, { del }, "abcd\n", Point(0, 2), once },
		{ "delete", "abc", Point(0, 1), 0, false, { del }, "ac\n", Point(0, 1), once },
		{ "enter breaks the row", "abcd", Point(0, 2), 0, false, { enter }, "ab\ncd\n", Point(1, 0), once },
		{ "enter with the limit reached", "abcd", Point(0, 2), 4, false, { enter }, "abcd\n", Point(0, 2), {} },
		{ "typing", "ab", Point(0, 1), 0, false, typed("x"), "axb\n", Point(0, 2), once },
		// Each row break counts: "a" and "b" and the break make 3.
		{ "typing up to the limit and past it", "a\nb", Point(1, 1), 4, false, typed("xy"), "a\nbx\n", Point(1, 2),
				{ "changed", "changed" } },
		{ "a character above 255 goes in as its low byte", "", Point(0, 0), 0, false, { Keystroke{ 0x141, 0, 0 } }, "A\n",
				Point(0, 1), once },
		{ "a read-only area moves but does not edit", "ab\ncd", Point(0, 0), 0, true,
				{ backspace, del, enter, typed("x")[0], stroke(KEY_DOWN), stroke(KEY_RIGHT) }, "ab\ncd\n", Point(1, 1), {} },
		{ "left and right stop at the row's ends", "ab\ncd", Point(1, 0), 0, false,
				{ stroke(KEY_LEFT), stroke(KEY_UP), stroke(KEY_END), stroke(KEY_RIGHT) }, "ab\ncd\n", Point(0, 2), {} },
		{ "up and down stop at the first and last rows", "ab\ncd", Point(0, 1), 0, false,
				{ stroke(KEY_UP), stroke(KEY_DOWN), stroke(KEY_DOWN), stroke(KEY_HOME) }, "ab\ncd\n", Point(1, 0), {} },
		{ "modifiers change nothing", "ab", Point(0, 2), 0, false, { stroke(KEY_BACKSPACE, KEY_MASK_CTRL) }, "a\n",
				Point(0, 1), once },
		{ "control characters are left to others", "ab", Point(0, 2), 0, false, { Keystroke{ 1, 0, 0 } }, "ab\n",
				Point(0, 2), { "unhandled 0" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		TextEdit *edit = area(c.text);
		edit->set_max_chars(c.max_chars);
		edit->set_readonly(c.readonly);
		edit->set_row(c.cursor.x);
		edit->set_col(c.cursor.y);
		settle();
		hit(c.keys);
		EXPECT_EQ(text_of(edit), c.want_text);
		EXPECT_EQ(cursor_of(edit), c.want_cursor);
		EXPECT_EQ(events, c.want_events);
		pool_delete(edit);
	}
}

TEST_F(TextEditTest, AppendAtCursorCutsToTheLimit) {
	struct Case {
		const char *text;
		Point cursor;
		int max_chars;
		const char *appended;
		const char *want_text;
		Point want_cursor;
		size_t changes;
	};
	const Case cases[] = {
		{ "abcd", Point(0, 4), 5, "xyz", "abcdx\n", Point(0, 5), 1 },
		{ "ab", Point(0, 2), 5, "c\nde", "abc\nd\n", Point(1, 1), 3 }, // the break is one of the 3 that fit
		{ "abcXYZ", Point(0, 3), 6, "1\n2", "abcXYZ\n", Point(0, 3), 1 }, // no room: an empty insertion
		{ "a", Point(0, 1), 0, "b\r\nc", "ab\nc\n", Point(1, 1), 3 },
		{ "abcXYZ", Point(0, 3), 0, "1\n2\n3", "abc1\n2\n3XYZ\n", Point(2, 1), 5 },
		{ "abcXYZ", Point(0, 3), -1, "\n", "abc\nXYZ\n", Point(1, 0), 3 },
		{ "ab\ncd", Point(0, 1), 0, "x\ny", "ax\nyb\ncd\n", Point(1, 1), 3 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.appended);
		TextEdit *edit = area(c.text);
		edit->set_max_chars(c.max_chars);
		edit->set_row(c.cursor.x);
		edit->set_col(c.cursor.y);
		settle();
		edit->append_at_cursor(c.appended);
		EXPECT_EQ(text_of(edit), c.want_text);
		EXPECT_EQ(cursor_of(edit), c.want_cursor);
		EXPECT_EQ(events.size(), c.changes);
		pool_delete(edit);
	}
}

TEST_F(TextEditTest, ThePixelColumnIsKeptAcrossShortRows) {
	TextEdit *edit = area("abcdef\nab\nabcdef");
	edit->set_col(4);
	hit(stroke(KEY_DOWN));
	EXPECT_EQ(cursor_of(edit), Point(1, 2)); // the end of the short row
	hit(stroke(KEY_DOWN));
	EXPECT_EQ(cursor_of(edit), Point(2, 4)); // back under where it was
	hit(stroke(KEY_LEFT));
	hit({ stroke(KEY_UP), stroke(KEY_UP) });
	EXPECT_EQ(cursor_of(edit), Point(0, 3));

	// A click places it too: 30 pixels into the row is past 3 glyphs.
	press(Point(2 + 30, 2 + 17 * 2 + 5));
	EXPECT_EQ(cursor_of(edit), Point(2, 4));
	hit(stroke(KEY_UP));
	EXPECT_EQ(cursor_of(edit), Point(1, 2));
	hit(stroke(KEY_UP));
	EXPECT_EQ(cursor_of(edit), Point(0, 4));
}

TEST_F(TextEditTest, TheViewFollowsTheCursorAndTheRange) {
	TextEdit *edit = area("0\n1\n2\n3\n4\n5\n6\n7\n8\n9");
	EXPECT_EQ(range_of(edit), "max 10, page 5, value 0");
	hit({ stroke(KEY_DOWN), stroke(KEY_DOWN), stroke(KEY_DOWN), stroke(KEY_DOWN), stroke(KEY_DOWN), stroke(KEY_DOWN),
			stroke(KEY_DOWN) });
	EXPECT_EQ(edit->get_row(), 7);
	EXPECT_EQ(range_of(edit), "max 10, page 5, value 3");
	EXPECT_EQ(rows_drawn(edit), Lines({ "3", "4", "5", "6", "7" }));

	edit->get_range()->set_value(0); // a scroll bar moved it
	EXPECT_EQ(edit->get_row(), 4); // the last row in view
	Lines calls = drawn(edit, Point(100, 100));
	EXPECT_EQ(texts_of(calls)[0], "(2,13) 0 (0,0,0)");
	EXPECT_EQ(texts_of(calls)[4], "(2,81) 4 (0,0,0)");
	EXPECT_EQ(fills_of(calls, CURSOR), Lines({ "(2,68) (1,17)" }));

	press(Point(50, 50), BUTTON_WHEEL_DOWN);
	EXPECT_EQ(range_of(edit), "max 10, page 5, value 1");
	EXPECT_EQ(edit->get_row(), 4);
	hit(stroke(KEY_PAGEDOWN));
	EXPECT_EQ(edit->get_row(), 9);
	EXPECT_EQ(range_of(edit), "max 10, page 5, value 5");
	hit(stroke(KEY_PAGEUP));
	EXPECT_EQ(edit->get_row(), 4);
	EXPECT_EQ(range_of(edit), "max 10, page 5, value 4");

	// A press picks a row in view and a column in it; below the last row
	// in view it does nothing.
	press(Point(10, 20));
	EXPECT_EQ(cursor_of(edit), Point(5, 1));
	press(Point(10, 95));
	EXPECT_EQ(cursor_of(edit), Point(5, 1));
}

TEST_F(TextEditTest, ALongRowScrollsSideways) {
	TextEdit *edit = area("abcdefghijkl", Point(60, 100));
	hit(stroke(KEY_END));
	// The cursor at 96 pixels in 56 of room: the view moves 40 along, and
	// what starts left of the box's edge or reaches its other edge is
	// left out.
	Lines calls = drawn(edit, Point(60, 100));
	EXPECT_EQ(glyphs(calls), "fghijk");
	EXPECT_EQ(texts_of(calls)[0], "(2,13) f (0,0,0)");
	hit(stroke(KEY_HOME));
	EXPECT_EQ(glyphs(drawn(edit, Point(60, 100))), "abcdef");
}

// A skin font the painter does not know measures its characters as
// nothing, so the view does not scroll; once the skin has a font again the
// rows start at the box's edge, not a pixel right of it for every
// character the cursor passed.
TEST_F(TextEditTest, AnUnknownSkinFontMeasuresNothing) {
	ReportRecorder recorder; // the painter reports the font at each use
	skin->set_font(FONT_TEXT_EDIT, 20);
	TextEdit *edit = area("abcdef", Point(60, 100));
	hit(stroke(KEY_END));
	EXPECT_EQ(cursor_of(edit), Point(0, 6));
	const Lines reports = gui_messages(recorder);
	EXPECT_NE(std::find(reports.begin(), reports.end(), "Invalid Font"), reports.end());
	skin->set_font(FONT_TEXT_EDIT, 0);
	Lines calls = drawn(edit, Point(60, 100));
	EXPECT_EQ(glyphs(calls), "abcdef");
	EXPECT_EQ(texts_of(calls)[0], "(2,13) a (0,0,0)");
}

TEST_F(TextEditTest, WrapBreaksARowWiderThanTheArea) {
	struct Case {
		const char *typed;
		const char *want;
		Point cursor;
	};
	const Case cases[] = {
		// The break comes once the row is already wider than 56 pixels:
		// at the last space, which goes.
		{ "abc defgh", "abc\ndefgh\n", Point(1, 5) },
		{ "abcdefghi", "abcd\nefghi\n", Point(1, 5) }, // no space: in the middle
		{ "abcdefg", "abcdefg\n", Point(0, 7) }, // 56 pixels are not too wide
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.typed);
		TextEdit *edit = area("", Point(60, 100));
		edit->set_wrap(true);
		type(c.typed);
		EXPECT_EQ(text_of(edit), c.want);
		EXPECT_EQ(cursor_of(edit), c.cursor);
		pool_delete(edit);
	}
	TextEdit *edit = area("", Point(60, 100));
	type("abcdefghi");
	EXPECT_EQ(text_of(edit), "abcdefghi\n"); // without wrap
	EXPECT_EQ(events.size(), 9u);

	// At the character limit the row cannot break: it stays whole and the
	// cursor where it was, not at the space.
	edit->set_text("abc defg");
	edit->set_wrap(true);
	edit->set_max_chars(8);
	hit(stroke(KEY_END));
	type("h");
	EXPECT_EQ(text_of(edit), "abc defg\n");
	EXPECT_EQ(cursor_of(edit), Point(0, 8));
}

TEST_F(TextEditTest, ALineHeightOf0CountsAsOne) {
	FontID flat = painter->create_font(0, 0);
	BitmapID glyphs = painter->create_bitmap(Point(8, 1), MODE_ALPHA_MASK, true);
	for (char c = '0'; c <= '9'; c++)
		painter->font_add_char(flat, c, glyphs, Rect(0, 0, 8, 0), 0);
	skin->set_font(FONT_TEXT_EDIT, flat);
	skin->set_constant(C_TEXT_EDIT_LINE_SPACING, 0);
	std::string text;
	for (int i = 0; i < 200; i++)
		text += "5\n";
	TextEdit *edit = area(text.c_str());
	EXPECT_EQ(range_of(edit), "max 201, page 96, value 0");
	hit(stroke(KEY_PAGEDOWN));
	EXPECT_EQ(edit->get_row(), 96);
	press(Point(5, 52)); // row 50 of the view, past the glyph's half
	EXPECT_EQ(cursor_of(edit), Point(51, 1));
	EXPECT_EQ(texts_of(drawn(edit, Point(100, 100))).size(), 96u);

	// Smaller than its own box, the area shows no row, never fewer.
	edit->resize(Point(100, 0));
	hit(stroke(KEY_PAGEDOWN));
	EXPECT_EQ(edit->get_row(), 51);
	EXPECT_EQ(range_of(edit), "max 201, page 0, value 52");
}

// The skin's spacing is a script's to set: a row as high as an int holds
// leaves no room for one, and one far below 0 counts as one pixel.
TEST_F(TextEditTest, ALineSpacingAtTheIntsEdgesIsHeldThere) {
	struct Case {
		int spacing;
		const char *range;
		Lines rows;
	};
	const Case cases[] = {
		{ INT32_MAX, "max 2, page 0, value 1", {} }, // no row shows, as in an area smaller than its box
		{ INT32_MIN, "max 2, page 96, value 0", { "a", "b" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.spacing);
		skin->set_constant(C_TEXT_EDIT_LINE_SPACING, c.spacing);
		TextEdit *edit = area("a\nb");
		EXPECT_EQ(range_of(edit), c.range);
		hit(stroke(KEY_DOWN));
		EXPECT_EQ(edit->get_row(), 1);
		EXPECT_EQ(rows_drawn(edit), c.rows);
		pool_delete(edit);
	}
}

TEST_F(TextEditTest, OutOfRangeValuesAreClamped) {
	TextEdit *edit = area("abc\nde\nf\ng\nh\ni\nj\nk\nl\nm");
	edit->set_col(99);
	EXPECT_EQ(cursor_of(edit), Point(0, 3));
	edit->set_col(-4);
	EXPECT_EQ(cursor_of(edit), Point(0, 0));
	edit->set_row(99);
	EXPECT_EQ(cursor_of(edit), Point(9, 0));
	edit->set_row(-3);
	EXPECT_EQ(cursor_of(edit), Point(0, 0));
	edit->set_line_spacing(9);
	EXPECT_EQ(edit->get_line_spacing(), 0);

	// A range shared with the area can be set to anything.
	Range shared;
	edit->set_range(&shared);
	shared.config(0, 1000, 0, 1);
	shared.set(500); // past the last row: the view ends at it
	EXPECT_EQ(cursor_of(edit), Point(9, 0));
	EXPECT_EQ(rows_drawn(edit), Lines({ "i", "j", "k", "l", "m" }));
	// The engine's range refuses a value that is not a number; a script's
	// own range may still announce one.
	shared.value_changed_signal.call(NAN);
	EXPECT_EQ(cursor_of(edit), Point(4, 0));
	EXPECT_EQ(rows_drawn(edit), Lines({ "abc", "de", "f", "g", "h" }));
	edit->set_range(nullptr);
	hit(stroke(KEY_PAGEDOWN));
	EXPECT_EQ(edit->get_row(), 9);
	press(Point(50, 50), BUTTON_WHEEL_DOWN);
	EXPECT_EQ(edit->get_row(), 9);
}

TEST_F(TextEditTest, ARangeWhoseStepCannotHoldTheFirstLine) {
	TextEdit *edit = area("0\n1\n2\n3\n4\n5\n6\n7\n8\n9");
	Range shared;
	shared.config(0, 100, 0, 0.7);
	edit->set_range(&shared);
	for (int i = 0; i < 7; i++)
		hit(stroke(KEY_DOWN));
	EXPECT_EQ(edit->get_row(), 7);
	EXPECT_EQ(rows_drawn(edit), Lines({ "3", "4", "5", "6", "7" }));
	EXPECT_DOUBLE_EQ(shared.get(), 2.8); // 3, as near as a step of 0.7 comes
	edit->set_range(nullptr);
}

TEST_F(TextEditTest, OutsideAWindowIndicesAreStillKept) {
	ReportRecorder recorder;
	TextEdit *edit = make<TextEdit>();
	edit->set_text("abc\nde");
	edit->set_row(1);
	edit->set_col(2);
	EXPECT_EQ(cursor_of(edit), Point(1, 2));
	edit->set_row(0);
	EXPECT_EQ(cursor_of(edit), Point(0, 0)); // nothing is measured: pixel 0
	edit->resize(Point(60, 60));
	EXPECT_TRUE(edit->key('x', 0, true, false, 0));
	EXPECT_EQ(text_of(edit), "xabc\nde\n");
	edit->mouse_button(Point(5, 5), BUTTON_LEFT, true, 0);
	EXPECT_EQ(edit->get_minimum_size(), Point());
	EXPECT_EQ(recorder.count(), 0u);

	Window *rootless = make<Window>(nullptr, Window::MODE_NORMAL, Window::SIZE_NORMAL);
	edit->set_window(rootless);
	recorder.clear();
	edit->set_row(1);
	EXPECT_EQ(edit->get_row(), 1);
	EXPECT_FALSE(gui_messages(recorder).empty());
	for (const std::string &message : gui_messages(recorder))
		EXPECT_EQ(message, "No root");
	edit->set_window(nullptr);
	pool_delete(edit);
	pool_delete(rootless);
}

TEST_F(TextEditTest, AHandlerMayDestroyTheArea) {
	struct Case {
		const char *what;
		std::function<void(TextEdit *)> act;
	};
	const Case cases[] = {
		{ "set_text", [](TextEdit *p_edit) { p_edit->set_text("a\nb\nc"); } },
		{ "a paste", [](TextEdit *p_edit) { p_edit->append_at_cursor("a\nb\nc"); } },
		{ "enter", [this](TextEdit *) { hit(stroke(KEY_RETURN)); } },
		{ "typing", [this](TextEdit *) { type("x"); } },
		{ "the row break of a wrap", [this](TextEdit *p_edit) {
			 p_edit->set_wrap(true);
			 spy.destroy = false;
			 type("abcdefgh");
			 spy.destroy = true;
			 type("i");
		 } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		TextEdit *edit = area("", Point(60, 100));
		spy.destroy = true;
		c.act(edit);
		EXPECT_FALSE(spy.destroy); // it ran, and the area is gone
		EXPECT_EQ(root->get_focused_child(), nullptr);
	}
}

// Counts every byte the static pool hands out or grows to.
class CountingPool : public MemoryPoolStaticMalloc {
public:
	Sint64 bytes = 0;
	void *alloc(int p_bytes, const char *p_description) override {
		bytes += p_bytes;
		return MemoryPoolStaticMalloc::alloc(p_bytes, p_description);
	}
	void *realloc(void *p_block, int p_bytes) override {
		bytes += p_bytes;
		return MemoryPoolStaticMalloc::realloc(p_block, p_bytes);
	}
};

class TextEditCostTest : public TextEditTest {
protected:
	CountingPool *counting = nullptr;
	MemoryPoolStaticMalloc *make_static_pool() override {
		counting = new CountingPool;
		return counting;
	}
};

TEST_F(TextEditCostTest, PastingRowsIntoALongRowCostsWhatItInserts) {
	const int half = 10000;
	const int rows = 2000;
	std::string line(2 * half, 'x');
	TextEdit *edit = area(line.c_str());
	edit->set_col(half);
	std::string pasted;
	for (int i = 0; i < rows; i++)
		pasted += "y\n";
	events.clear();
	Sint64 before = counting->bytes;
	edit->append_at_cursor(pasted.c_str());
	// Carrying the rest of the row from row to row would copy its 20 KB
	// twice per row: 80 MB here.
	EXPECT_LT(counting->bytes - before, 2 * 1024 * 1024);
	EXPECT_EQ(events.size(), size_t(2 * rows + 1));
	EXPECT_EQ(cursor_of(edit), Point(rows, 0));
	EXPECT_EQ(edit->get_line(0).length(), half + 1);
	EXPECT_EQ(utf8_of(edit->get_line(1)), "y");
	EXPECT_EQ(edit->get_line(rows).length(), half);
}

TEST_F(TextEditTest, APasteKeepsWrappingAsTypingWould) {
	// The rest of the row after the cursor is wide: the first piece's row
	// is broken with it, as it would be typed.
	TextEdit *edit = area("ab cdefgh", Point(60, 100));
	edit->set_wrap(true);
	edit->set_col(2);
	edit->append_at_cursor("1\n2");
	EXPECT_EQ(text_of(edit), "ab\ncdefgh1\n2\n");
	EXPECT_EQ(cursor_of(edit), Point(2, 1));

	// A narrow rest is carried down to the last piece.
	edit->set_text("abXY");
	edit->set_col(2);
	edit->append_at_cursor("1\n2\n3");
	EXPECT_EQ(text_of(edit), "ab1\n2\n3XY\n");
	EXPECT_EQ(cursor_of(edit), Point(2, 1));
}
