#include <gtest/gtest.h>

#include <algorithm>

#include "gui/base/painter.h"
#include "gui/widgets/line_edit.h"
#include "tests/gui/support/gui_test_text.h"
#include "tests/gui/support/text_fixture.h"
#include "tests/support/report_recorder.h"

using namespace GUI;

// With the default skin and font 0 (16 high, ascent 13, 8-pixel glyphs) a
// field's text starts at x 3 (a frame of 2 and a margin of 1), its glyphs
// stand on the baseline 16 of a field 22 high, and each character i spans
// [3 + 8i, 11 + 8i).
static const char *const SELECTED_FONT = "(255,255,255)";
static const char *const CURSOR = "(0,0,0)";

// Writes the field's announcements into the log; may destroy the field
// from inside one.
struct LineEditSpy : public SignalTarget {
	Lines *log = nullptr;
	LineEdit *edit = nullptr;
	bool destroy = false;

	void record(const std::string &p_line) {
		log->push_back(p_line);
		if (destroy) {
			destroy = false;
			pool_delete(edit);
		}
	}
	void changed(String p_text) { record("changed " + utf8_of(p_text)); }
	void entered(String p_text) { record("enter " + utf8_of(p_text)); }
	void lost() { record("lost focus"); }
	void clicked() { record("non-editable click"); }

	void listen(LineEdit *p_edit) {
		edit = p_edit;
		p_edit->text_changed_signal.connect(Method1<String>(this, &LineEditSpy::changed));
		p_edit->text_enter_signal.connect(Method1<String>(this, &LineEditSpy::entered));
		p_edit->lost_focus_signal.connect(Method(this, &LineEditSpy::lost));
		p_edit->non_editable_clicked_signal.connect(Method(this, &LineEditSpy::clicked));
	}
};

class LineEditTest : public TextWidgetTest {
protected:
	LineEditSpy spy;

	void SetUp() override {
		TextWidgetTest::SetUp();
		spy.log = &events;
	}

	// A focused field at (0,0) in the root, listened to, with a clean log.
	LineEdit *field(const String &p_text, const Point &p_size = Point(100, 22), bool p_pass = false) {
		LineEdit *edit = put(make<LineEdit>(p_text, p_pass), Rect(Point(), p_size));
		spy.listen(edit);
		root->set_focus(edit);
		settle();
		return edit;
	}
	LineEdit *field(const char *p_text, const Point &p_size = Point(100, 22), bool p_pass = false) {
		return field(String::from_utf8(p_text), p_size, p_pass);
	}
	// What a focused field shows as selected.
	std::string selected(LineEdit *p_edit) {
		return glyphs(drawn(p_edit, p_edit->get_size_cache()), SELECTED_FONT);
	}
	void click(const Point &p_pos) {
		press(p_pos);
		release(p_pos);
	}
	void drag_to(int p_x) { root->mouse_motion(Point(p_x, 10), Point(1, 0), BUTTON_MASK_LEFT); }
};

TEST_F(LineEditTest, KeystrokesEditTheText) {
	struct Case {
		const char *what;
		const char *text;
		int cursor;
		int max_length;
		bool editable;
		std::vector<Keystroke> keys;
		const char *want_text;
		int want_cursor;
		const char *want_selected;
		Lines want_events;
	};
	auto keys = [](std::initializer_list<std::vector<Keystroke>> p_parts) {
		std::vector<Keystroke> all;
		for (const std::vector<Keystroke> &part : p_parts)
			all.insert(all.end(), part.begin(), part.end());
		return all;
	};
	const Keystroke backspace = stroke(KEY_BACKSPACE);
	const Keystroke shift_right = shifted(KEY_RIGHT);
	const Case cases[] = {
		{ "typing up to the limit, then past it", "abcd", 4, 5, true, typed("ef"), "abcde", 5, "",
				{ "changed abcde", "changed abcde" } },
		{ "a limit below 1 is none", "abcd", 4, -1, true, typed("ef"), "abcdef", 6, "", { "changed abcde", "changed abcdef" } },
		{ "backspace at the start", "abc", 0, 0, true, { backspace }, "abc", 0, "", {} },
		{ "backspace", "abc", 2, 0, true, { backspace }, "ac", 1, "", { "changed ac" } },
		{ "shift+right twice selects", "abcde", 1, 0, true, { shift_right, shift_right }, "abcde", 3, "bc", {} },
		// The selection goes, then the character before the cursor, which
		// kept its index 3 in "ade".
		{ "backspace over a selection takes one more", "abcde", 1, 0, true, { shift_right, shift_right, backspace }, "ad", 2,
				"", { "changed ad" } },
		{ "shift+right three times from 2", "abcdef", 2, 0, true, { shift_right, shift_right, shift_right }, "abcdef", 5,
				"cde", {} },
		{ "a move without shift ends the selection", "abcdef", 2, 0, true,
				{ shift_right, shift_right, shift_right, stroke(KEY_RIGHT) }, "abcdef", 6, "", {} },
		{ "the anchor stays while shift is held", "abcd", 2, 0, true, { shifted(KEY_LEFT), shift_right, shift_right },
				"abcd", 3, "c", {} },
		{ "end, then shift+home", "abcd", 2, 0, true, { stroke(KEY_END), shifted(KEY_HOME) }, "abcd", 0, "abcd", {} },
		{ "delete", "abc", 1, 0, true, { stroke(KEY_DELETE) }, "ac", 1, "", { "changed ac" } },
		{ "delete at the end", "abc", 3, 0, true, { stroke(KEY_DELETE) }, "abc", 3, "", {} },
		// As with backspace, the selection goes and then one more character.
		{ "delete over a selection", "abcd", 0, 0, true, { shift_right, stroke(KEY_DELETE) }, "bd", 1, "", { "changed bd" } },
		{ "ctrl+k cuts to the end", "abcdef", 2, 0, true, { ctrl(KEY_k) }, "ab", 2, "", { "changed ab" } },
		{ "ctrl+u cuts to the start", "abcdef", 2, 0, true, { ctrl(KEY_u) }, "cdef", 0, "", { "changed cdef" } },
		{ "no clipboard", "abc", 1, 0, true, { ctrl(KEY_c), ctrl(KEY_v), ctrl(KEY_y) }, "abc", 1, "",
				{ "changed abc", "changed abc" } },
		// The cursor keeps its index, now the end of "cd".
		{ "ctrl+x deletes the selection silently", "abcd", 0, 0, true, { shift_right, shift_right, ctrl(KEY_x) }, "cd", 2,
				"", {} },
		{ "undo takes back one step and keeps it", "ab", 2, 0, true, keys({ typed("c"), { ctrl(KEY_z), ctrl(KEY_z) } }),
				"ab", 2, "", { "changed abc", "changed ab", "changed ab" } },
		// The cursor keeps its index 3 as the selection goes, clamped to the
		// end of "ad".
		{ "typing over a selection", "abcd", 1, 0, true, keys({ { shift_right, shift_right }, typed("x") }), "adx", 3, "",
				{ "changed adx" } },
		{ "ctrl+z on a read-only field", "abc", 3, 0, false, { ctrl(KEY_z) }, "abc", 3, "", { "changed abc" } },
		{ "a read-only field moves but does not edit", "abc", 3, 0, false,
				keys({ { backspace, stroke(KEY_LEFT), stroke(KEY_DELETE), ctrl(KEY_k), ctrl(KEY_u), ctrl(KEY_v) }, typed("x") }),
				"abc", 2, "", {} },
		{ "enter on a read-only field", "ab", 2, 0, false, { stroke(KEY_RETURN) }, "ab", 2, "", { "enter ab" } },
		{ "control characters are left to others", "ab", 2, 0, true, { Keystroke{ 1, 0, 0 } }, "ab", 2, "", { "unhandled 0" } },
		{ "ctrl+delete is left to others", "ab", 1, 0, true, { stroke(KEY_DELETE, KEY_MASK_CTRL) }, "ab", 1, "",
				{ "unhandled 72" } },
		{ "alt and a cursor key is left to others", "ab", 1, 0, true, { stroke(KEY_LEFT, KEY_MASK_ALT) }, "ab", 1, "",
				{ "unhandled 189" } },
		{ "a character above 255 is kept whole", "a", 1, 0, true, { Keystroke{ 0x141, 0, 0 } }, "a\xc5\x81", 2, "",
				{ "changed a\xc5\x81" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		LineEdit *edit = field(c.text);
		edit->set_max_length(c.max_length);
		edit->set_editable(c.editable);
		edit->set_cursor_pos(c.cursor);
		settle();
		hit(c.keys);
		EXPECT_EQ(utf8_of(edit->get_text()), c.want_text);
		EXPECT_EQ(edit->get_cursor_pos(), c.want_cursor);
		EXPECT_EQ(selected(edit), c.want_selected);
		EXPECT_EQ(events, c.want_events);
		pool_delete(edit);
	}
}

TEST_F(LineEditTest, TheMouseSelects) {
	LineEdit *edit = field("abcdef");
	// A press goes before the character it falls on unless it is in that
	// character's right half.
	struct Case {
		int x;
		int cursor;
	};
	const Case places[] = { { 0, 0 }, { 12, 1 }, { 15, 1 }, { 16, 2 }, { 50, 6 }, { 99, 6 } };
	for (const Case &c : places) {
		SCOPED_TRACE(c.x);
		click(Point(c.x, 10));
		EXPECT_EQ(edit->get_cursor_pos(), c.cursor);
	}

	press(Point(12, 10));
	drag_to(36);
	EXPECT_EQ(edit->get_cursor_pos(), 4);
	EXPECT_EQ(selected(edit), "bcd");
	drag_to(4); // back past the anchor
	EXPECT_EQ(selected(edit), "a");
	drag_to(36);
	release(Point(36, 10));
	EXPECT_EQ(selected(edit), "bcd"); // a dragged selection stays

	press(Point(20, 10)); // inside it: kept while the button is down
	EXPECT_EQ(edit->get_cursor_pos(), 2);
	EXPECT_EQ(selected(edit), "bcd");
	release(Point(20, 10)); // and cleared by a release without a drag
	EXPECT_EQ(selected(edit), "");

	root->mouse_motion(Point(40, 10), Point(1, 0), 0); // no button: no selection
	EXPECT_EQ(selected(edit), "");
	EXPECT_EQ(events, Lines());
}

TEST_F(LineEditTest, ItTellsOfTheFocusLeavingAndOfClicksOnAReadOnlyField) {
	LineEdit *edit = field("ab");
	LineEdit *other = put(make<LineEdit>(), Rect(0, 40, 100, 22));
	click(Point(5, 10));
	EXPECT_EQ(events, Lines());
	edit->set_editable(false);
	click(Point(5, 10));
	EXPECT_EQ(events, Lines({ "non-editable click" }));
	click(Point(5, 50)); // the other field takes the focus
	EXPECT_EQ(events, Lines({ "non-editable click", "lost focus" }));
	EXPECT_TRUE(other->has_focus());

	// A window hiding tells its focused field.
	events.clear();
	Window *child = make<Window>(root, Window::MODE_NORMAL, Window::SIZE_NORMAL);
	FixedContainer *frames = make<FixedContainer>();
	child->set_root_frame(frames);
	LineEdit *in_child = make<LineEdit>("x");
	frames->add_frame(in_child, Point(), Point(100, 22));
	LineEditSpy child_spy;
	child_spy.log = &events;
	child_spy.listen(in_child);
	child->set_focus(in_child);
	child->hide();
	EXPECT_EQ(events, Lines({ "lost focus" }));
	pool_delete(child);
}

// Frees the window or the field it is given when the focus leaves.
struct FocusLeaveSpy : public SignalTarget {
	Window *window = nullptr;
	LineEdit *edit = nullptr;
	int heard = 0;

	void lost() {
		heard++;
		if (window)
			pool_delete(window);
		if (edit)
			pool_delete(edit);
		window = nullptr;
		edit = nullptr;
	}
};

TEST_F(LineEditTest, AFieldHiddenWithTheFocusMayFreeItselfOrItsWindowAsItLosesIt) {
	enum Frees { NOTHING, FIELD, WINDOW };
	struct Case {
		const char *what;
		Frees frees;
	};
	const Case cases[] = {
		{ "nothing freed: the focus moves on", NOTHING },
		{ "the field freed", FIELD },
		{ "its window freed", WINDOW },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Window *child = make<Window>(root, Window::MODE_NORMAL, Window::SIZE_NORMAL);
		FixedContainer *frames = make<FixedContainer>();
		child->set_root_frame(frames);
		LineEdit *hidden = make<LineEdit>("x");
		LineEdit *next = make<LineEdit>("y");
		frames->add_frame(hidden, Point(), Point(100, 22));
		frames->add_frame(next, Point(0, 30), Point(100, 22));
		child->set_focus(hidden);
		FocusLeaveSpy spy;
		hidden->lost_focus_signal.connect(Method(&spy, &FocusLeaveSpy::lost));
		if (c.frees == FIELD)
			spy.edit = hidden;
		if (c.frees == WINDOW)
			spy.window = child;
		hidden->hide();
		EXPECT_EQ(spy.heard, 1);
		if (c.frees == WINDOW)
			continue;
		EXPECT_EQ(child->get_focused_child(), next);
		pool_delete(child);
	}
}

// Escape closes a popup, which tells its focused field; the field's
// handler may free the popup, and then the key is announced by nobody.
TEST_F(LineEditTest, AFieldInAPopupMayFreeThePopupAsEscapeClosesIt) {
	Window *popup = make<Window>(root, Window::MODE_POPUP, Window::SIZE_NORMAL);
	FixedContainer *frames = make<FixedContainer>();
	popup->set_root_frame(frames);
	LineEdit *in_popup = make<LineEdit>("x");
	frames->add_frame(in_popup, Point(), Point(100, 22));
	popup->set_size(Point(100, 22));
	popup->show();
	popup->set_focus(in_popup);
	FocusLeaveSpy spy;
	in_popup->lost_focus_signal.connect(Method(&spy, &FocusLeaveSpy::lost));
	spy.window = popup;
	hit(stroke(KEY_ESCAPE));
	EXPECT_EQ(spy.heard, 1);
	EXPECT_EQ(events, Lines()); // the root did not hear of it either
	hit(typed("a"));
	EXPECT_EQ(events, Lines({ "unhandled " + std::to_string(KEY_a) })); // the root has the keys again
}

TEST_F(LineEditTest, ItMeasuresFromTheSkinAndFont) {
	LineEdit *edit = field("");
	EXPECT_EQ(edit->get_minimum_size(), Point(70, 22)); // the least width; 2 + 2 + 16 + 1 + 1 high
	skin->set_constant(C_LINE_EDIT_MIN_WIDTH, 0);
	EXPECT_EQ(edit->get_minimum_size(), Point(6, 22));
	EXPECT_EQ(utf8_of(edit->get_type()), "Frame");
	EXPECT_EQ(edit->get_focus_mode(), FOCUS_ALL);
	EXPECT_FALSE(edit->can_fill_vertical());
}

// The skin's margin is a script's to set: at the int's edges the sizes
// are held there, and typing, scrolling and drawing go on.
TEST_F(LineEditTest, AMarginAtTheIntsEdgesIsHeldThere) {
	struct Case {
		int margin;
		Point minimum;
	};
	const Case cases[] = {
		{ INT32_MAX, Point(INT32_MAX, INT32_MAX) },
		{ INT32_MIN, Point(70, -INT32_MAX) }, // raised to the least width
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.margin);
		skin->set_constant(C_LINE_EDIT_MARGIN, c.margin);
		LineEdit *edit = field("abc");
		EXPECT_EQ(edit->get_minimum_size_internal(), c.minimum);
		hit(stroke(KEY_END));
		type("d");
		EXPECT_EQ(utf8_of(edit->get_text()), "abcd");
		edit->resize(Point(100, 22));
		drawn(edit, Point(100, 22));
		pool_delete(edit);
	}
}

TEST_F(LineEditTest, ItScrollsToKeepTheCursorInView) {
	// 40 wide: 34 pixels of text area, room for four glyphs and the cursor.
	skin->set_constant(C_LINE_EDIT_MIN_WIDTH, 0);
	LineEdit *edit = field("abcdefghij", Point(40, 22));
	hit(stroke(KEY_END));
	Lines calls = drawn(edit, Point(40, 22));
	EXPECT_EQ(texts_of(calls), Lines({ "(3,16) g (0,0,0)", "(11,16) h (0,0,0)", "(19,16) i (0,0,0)", "(27,16) j (0,0,0)" }));
	EXPECT_EQ(fills_of(calls, CURSOR), Lines({ "(35,3) (1,16)" }));
	EXPECT_EQ(calls.back(), "draw_fill_rect (35,3) (1,16) (0,0,0)"); // after the glyphs

	hit(stroke(KEY_HOME));
	calls = drawn(edit, Point(40, 22));
	EXPECT_EQ(glyphs(calls), "abcd"); // "e" would end at 35, past the area
	EXPECT_EQ(fills_of(calls, CURSOR), Lines({ "(3,3) (1,16)" }));

	// Without the focus there is no cursor.
	root->set_focus(nullptr);
	EXPECT_EQ(fills_of(drawn(edit, Point(40, 22)), CURSOR), Lines());
}

// A skin font the painter does not know measures its characters as
// nothing: the cursor stays at the start of the text area, not a pixel
// further left for every character before it.
TEST_F(LineEditTest, AnUnknownSkinFontMeasuresNothing) {
	ReportRecorder recorder; // the painter reports the font at each use
	skin->set_font(FONT_LINE_EDIT, 20);
	LineEdit *edit = field("abcdef");
	hit(stroke(KEY_END));
	EXPECT_EQ(edit->get_cursor_pos(), 6);
	// 8 down: the font's height of -1 centred in the 16 pixels of room.
	EXPECT_EQ(fills_of(drawn(edit, Point(100, 22)), CURSOR), Lines({ "(3,11) (1,16)" }));
	hit(stroke(KEY_HOME));
	EXPECT_EQ(fills_of(drawn(edit, Point(100, 22)), CURSOR), Lines({ "(3,11) (1,16)" }));
	const Lines reports = gui_messages(recorder);
	EXPECT_NE(std::find(reports.begin(), reports.end(), "Invalid Font"), reports.end());
}

TEST_F(LineEditTest, APasswordIsDrawnMaskedAndClickedByItsCharacters) {
	// A "*" of 4 pixels: the clicks below land elsewhere if they were
	// measured with the stars.
	BitmapID star = painter->create_bitmap(Point(4, 16), MODE_ALPHA_MASK, true);
	painter->font_add_char(0, '*', star, Rect(0, 0, 4, 16), 0);
	LineEdit *edit = field("ab", Point(100, 22), true);
	EXPECT_EQ(texts_of(drawn(edit, Point(100, 22))), Lines({ "(3,16) * (0,0,0)", "(7,16) * (0,0,0)" }));
	click(Point(12, 10)); // in the real "b"
	EXPECT_EQ(edit->get_cursor_pos(), 1);
	click(Point(16, 10));
	EXPECT_EQ(edit->get_cursor_pos(), 2);
	EXPECT_EQ(utf8_of(edit->get_text()), "ab");
}

TEST_F(LineEditTest, ACharacterAbove255IsDrawnWithTheGlyphOfItsLowByte) {
	String text("a");
	text += String::CharType(0x141);
	LineEdit *edit = field(text);
	EXPECT_EQ(units_of(edit->get_text()), std::vector<unsigned>({ 'a', 0x141 }));
	EXPECT_EQ(glyphs(drawn(edit, Point(100, 22))), "aA");
}

TEST_F(LineEditTest, SetTextReplacesEverythingSilently) {
	LineEdit *edit = field("abcdef");
	edit->select_all();
	EXPECT_EQ(selected(edit), "abcdef");
	edit->set_text("xy");
	EXPECT_EQ(utf8_of(edit->get_text()), "xy");
	EXPECT_EQ(edit->get_cursor_pos(), 0);
	EXPECT_EQ(selected(edit), ""); // the old selection names nothing now

	edit->set_max_length(3);
	edit->set_text("wxyz"); // refused whole
	EXPECT_EQ(utf8_of(edit->get_text()), "");
	edit->append_at_cursor("wxyz");
	EXPECT_EQ(utf8_of(edit->get_text()), "");
	edit->append_at_cursor("wxy");
	EXPECT_EQ(utf8_of(edit->get_text()), "wxy");
	EXPECT_EQ(edit->get_cursor_pos(), 3);
	hit(ctrl(KEY_z)); // append_at_cursor recorded the step
	EXPECT_EQ(utf8_of(edit->get_text()), "");

	edit->select_all(); // nothing to select
	EXPECT_EQ(selected(edit), "");
	edit->set_text("abc");
	edit->clear();
	EXPECT_EQ(utf8_of(edit->get_text()), "");
	hit(ctrl(KEY_z)); // clear forgot the undo text
	EXPECT_EQ(utf8_of(edit->get_text()), "");

	// A negative limit stays: the field takes any length from then on.
	edit->set_max_length(-1);
	edit->set_max_length(2);
	EXPECT_EQ(edit->get_max_length(), -1);
	edit->set_text("abcdef");
	EXPECT_EQ(utf8_of(edit->get_text()), "abcdef");
	EXPECT_EQ(events, Lines({ "changed ", "changed " }));
}

TEST_F(LineEditTest, IndicesStayInsideTheText) {
	LineEdit *edit = field("abcdef");
	edit->set_cursor_pos(99);
	EXPECT_EQ(edit->get_cursor_pos(), 6);
	edit->set_cursor_pos(-5);
	EXPECT_EQ(edit->get_cursor_pos(), 0);

	// Undo to a shorter text with a selection past its end.
	edit->set_text("ab");
	hit(stroke(KEY_END));
	type("cdef");
	hit({ shifted(KEY_LEFT), shifted(KEY_LEFT) }); // "ef" selected
	hit(ctrl(KEY_z)); // back to "abcde"
	EXPECT_EQ(utf8_of(edit->get_text()), "abcde");
	EXPECT_EQ(edit->get_cursor_pos(), 4);
	EXPECT_EQ(selected(edit), "e");
	hit(stroke(KEY_BACKSPACE));
	EXPECT_EQ(utf8_of(edit->get_text()), "abc");

	// delete_char shortens the text under a selection of its last character.
	hit({ shifted(KEY_LEFT), shifted(KEY_RIGHT), shifted(KEY_LEFT) }); // "c"
	EXPECT_EQ(selected(edit), "c");
	edit->delete_char();
	EXPECT_EQ(utf8_of(edit->get_text()), "ac");
	EXPECT_EQ(selected(edit), "");
	hit(ctrl(KEY_x)); // nothing left to cut
	EXPECT_EQ(utf8_of(edit->get_text()), "ac");
}

TEST_F(LineEditTest, OutsideAWindowIndicesAreStillKept) {
	ReportRecorder recorder;
	LineEdit *edit = make<LineEdit>("abcdef");
	edit->set_cursor_pos(4);
	EXPECT_EQ(edit->get_cursor_pos(), 4);
	edit->resize(Point(40, 22));
	EXPECT_TRUE(edit->key(0, KEY_BACKSPACE, true, false, 0));
	EXPECT_EQ(utf8_of(edit->get_text()), "abcef");
	edit->mouse_button(Point(50, 5), BUTTON_LEFT, true, 0);
	EXPECT_EQ(edit->get_cursor_pos(), 5);
	EXPECT_EQ(edit->get_minimum_size(), Point());
	EXPECT_EQ(recorder.count(), 0u);

	Window *rootless = make<Window>(nullptr, Window::MODE_NORMAL, Window::SIZE_NORMAL);
	edit->set_window(rootless);
	recorder.clear();
	edit->set_cursor_pos(2);
	EXPECT_EQ(edit->get_cursor_pos(), 2);
	EXPECT_EQ(gui_messages(recorder), Lines({ "No root" }));
	edit->set_window(nullptr);
	pool_delete(edit);
	pool_delete(rootless);
}

TEST_F(LineEditTest, AHandlerMayDestroyTheField) {
	struct Case {
		const char *what;
		bool editable;
		std::vector<Keystroke> keys;
		bool click;
	};
	const Case cases[] = {
		{ "typing", true, typed("x"), false },
		{ "backspace", true, { stroke(KEY_BACKSPACE) }, false },
		{ "undo", true, { ctrl(KEY_z) }, false },
		{ "enter", true, { stroke(KEY_RETURN) }, false },
		{ "a click on a read-only field", false, {}, true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		LineEdit *edit = field("ab");
		edit->set_editable(c.editable);
		edit->set_cursor_pos(2);
		spy.destroy = true;
		if (c.click)
			click(Point(5, 10));
		hit(c.keys);
		EXPECT_FALSE(spy.destroy); // it ran, and the field is gone
		EXPECT_EQ(root->get_focused_child(), nullptr);
		events.clear();
	}
}

TEST_F(LineEditTest, AHugeTextIsScrolledAndDrawnInPart) {
	skin->set_constant(C_LINE_EDIT_MIN_WIDTH, 0);
	LineEdit *edit = field("", Point(40, 22));
	std::string long_text(100000, 'x');
	edit->set_text(long_text.c_str());
	hit(stroke(KEY_END));
	type("y");
	EXPECT_EQ(edit->get_cursor_pos(), 100001);
	Lines calls = drawn(edit, Point(40, 22));
	EXPECT_EQ(glyphs(calls), "xxxy"); // only what fits is walked and drawn
	EXPECT_EQ(texts_of(calls).size(), 4u);
}
