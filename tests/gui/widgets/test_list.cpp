/*
 * Drives a List from outside, with mouse, keyboard and timer input, and compares three things: its
 * items and selection as one string, the signals it sends, and the draw calls it makes. The
 * fixture builds a focused list, ties its signals to the shared events log and settles the layout
 * before the test acts. Unhandled keys land in the same log, so the expected lines also fix the
 * order of signals and keys. Many tests run a table of cases with a new list for each one; those
 * that compare the log empty it between cases, because list_of does not.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "gui/base/skin.h"
#include "gui/widgets/line_edit.h"
#include "gui/widgets/list.h"
#include "os/keyboard.h"
#include "tests/gui/support/signal_ears.h"
#include "tests/gui/support/text_fixture.h"
#include "tests/support/report_recorder.h"
#include "tests/support/test_text.h"

using namespace GUI;

// A list with its editor in reach.
struct OpenList : public List {
	using List::get_editor;
	using List::get_editor_window;
};

// With the default skin a list has a flat frame of 2 on every side and rows
// of 16 + 2 pixels; texts start at x 2 + 3, on the baseline 2 + 13 + 1 of
// the first row. The selection box and the cursor box are made plain fills
// of their own colours here.
enum {
	MARGIN = 2,
	ROW = 18,
	TEXT_X = 5,
	FIRST_BASELINE = 16,
};
// Both strings are matched against recorded draw calls, so they have to agree with the colours
// given to the two style boxes in SetUp.
static const char *const SELECTED_FILL = "(9,9,9)";
static const char *const CURSOR_FILL = "(7,7,7)";

class ListTest : public TextWidgetTest {
protected:
	SignalEars ears;

	void SetUp() override {
		// The base goes first, since the lines below work on the root, skin and events that this
		// class does not declare itself.
		TextWidgetTest::SetUp();
		ears.log = &events;
		root->set_size(Point(400, 300));
		skin->set_stylebox(SB_LIST_SELECTED, StyleBox(0, Color(9, 9, 9), Color(9, 9, 9), Color(9, 9, 9), false));
		skin->set_stylebox(SB_LIST_CURSOR, StyleBox(0, Color(7, 7, 7), Color(7, 7, 7), Color(7, 7, 7), false));
	}
	void TearDown() override {
		ears.clear();
		TextWidgetTest::TearDown();
	}

	// Each signal gets a short word, and its arguments follow that word in the log: an item edited
	// at index 1 to "tw!" reads "edited 1 tw!", while "changed" stands alone.
	void listen(List *p_list) {
		ears.listen(p_list->cursor_changed_signal, "cursor");
		ears.listen(p_list->selected_signal, "selected");
		ears.listen(p_list->activated_signal, "activated");
		ears.listen(p_list->item_edited_signal, "edited");
		ears.listen(p_list->selection_changed_signal, "changed");
		ears.listen(p_list->enter_pressed, "enter");
	}
	// A list of p_texts showing p_rows rows, 100 wide at p_at, with the
	// focus and with its signals heard.
	OpenList *list_of(std::initializer_list<const char *> p_texts, int p_rows = 5, const Point &p_at = Point()) {
		OpenList *list = make<OpenList>();
		for (const char *text : p_texts)
			list->add_string(text);
		// The height holds exactly p_rows rows inside the frame: 5 rows give 2 * 2 + 5 * 18 = 94
		// pixels. Tests that click below the rows or count the rows shown rely on this.
		put(list, Rect(p_at, Point(100, 2 * MARGIN + p_rows * ROW)));
		list->get_focus();
		// Listening starts after the items are added and the focus is taken, so neither of these
		// can put a line in the log.
		listen(list);
		settle();
		return list;
	}
	// "i00" .. the count's last.
	OpenList *numbered(int p_count, int p_rows) {
		// Starts empty and is filled afterwards, which is why it settles a second time. The zero
		// before a single digit keeps labels three characters long up to "i99", the length
		// first_shown cuts out.
		OpenList *list = list_of({}, p_rows);
		for (int i = 0; i < p_count; i++)
			list->add_string(((i < 10 ? "i0" : "i") + std::to_string(i)).c_str());
		settle();
		return list;
	}
	// The items in order, selected ones marked: "a b* c".
	static std::string state(List *p_list) {
		// An empty list gives "". Blanks inside an item are kept, so "Apple" followed by "
		// banana" reads with three spaces between them: one separator and two of the item's own.
		std::string result;
		for (int i = 0; i < p_list->get_size(); i++) {
			if (i)
				result += " ";
			result += utf8_of(p_list->get_string(i)) + (p_list->is_selected(i) ? "*" : "");
		}
		return result;
	}
	// The texts the list draws, "(x,y) text (r,g,b)".
	Lines shown(List *p_list) { return texts_of(drawn(p_list, p_list->get_size_cache())); }
	// The first row the list draws, by its text.
	std::string first_shown(List *p_list) {
		Lines texts = shown(p_list);
		if (texts.empty())
			return "";
		// The position has no blank in it, so the first blank ends it: "(5,16) i08 (0,0,0)" gives
		// "i08". This fits only three-character labels drawn without item numbers.
		return texts[0].substr(texts[0].find(' ') + 1, 3);
	}
	void click_row(List *p_list, int p_row, int p_mask = 0, int p_button = BUTTON_LEFT) {
		// Aims at the middle of a row as shown on screen, not at an item index, so scrolling
		// changes which item is hit. For row 1 of a list at the origin, y is 2 + 18 + 9 = 29. The
		// point is worked out once, before the press, because a signal handler may delete the list
		// during the click and p_list must not be used after that.
		Point at = p_list->get_global_pos() + Point(20, MARGIN + p_row * ROW + ROW / 2);
		root->mouse_button(at, p_button, true, p_mask);
		root->mouse_button(at, p_button, false, p_mask);
	}
};

TEST_F(ListTest, ItemsGoWhereTheyAreAsked) {
	struct Case {
		const char *name;
		std::function<void(List *)> fill;
		const char *items;
	};
	const Case cases[] = {
		{ "at positions",
				[](List *l) {
					// The list grows as c, then a c, then a b c. Both 99 and -5 name no place in
					// it, and each of them puts its item at the end.
					l->add_string("c");
					l->add_string("a", 0);
					l->add_string("b", 1);
					l->add_string("d", 99);
					l->add_string("e", -5);
				},
				"a b c d e" },
		{ "sorted, equal texts in order of adding",
				[](List *l) {
					// Case does not count in the ordering: "alpha" and "ALPHA" equal "Alpha" and
					// queue up behind it, just as "Beta" goes behind "beta".
					for (const char *text : { "beta", "Alpha", "alpha", "ALPHA", "gamma", "Beta" })
						l->add_sorted_string(text);
				},
				"Alpha alpha ALPHA beta Beta gamma" },
		{ "sorted into items out of order: before the first greater one",
				[](List *l) {
					for (const char *text : { "m", "c", "x" })
						l->add_string(text);
					// In m c x the first item greater than "d" is m, so d goes to the front
					// although c comes later. "a" then goes before d, and "z" finds nothing
					// greater and ends up last.
					l->add_sorted_string("d");
					l->add_sorted_string("a");
					l->add_sorted_string("z");
				},
				"a d m c x z" },
		{ "sorted again once back in order",
				[](List *l) {
					for (const char *text : { "m", "c" })
						l->add_string(text);
					// Erasing m leaves c alone, which becomes k. From there l goes after it and b
					// before it.
					l->erase(0);
					l->set_string(0, "k");
					l->add_sorted_string("l");
					l->add_sorted_string("b");
				},
				"b k l" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		List *list = make<List>();
		c.fill(list);
		EXPECT_EQ(state(list), c.items);
		// The scroll range's maximum has to keep up with the item count through adding, erasing
		// and sorted insertion alike.
		EXPECT_EQ(list->get_range()->get_max(), list->get_size());
		pool_delete(list);
	}
}

TEST_F(ListTest, IndicesWithoutAnItemAreIgnored) {
	OpenList *list = list_of({ "a", "b", "c" });
	// With three items, 3 is the first index past the end and -1 the last one before the start, so
	// these calls test both edges.
	list->set_string(3, "x");
	list->set_string(-1, "x");
	list->erase(3);
	list->erase(-1);
	list->unselect(7);
	EXPECT_EQ(state(list), "a b c");
	EXPECT_EQ(utf8_of(list->get_string(3)), "");
	EXPECT_FALSE(list->is_selected(-1));
	EXPECT_EQ(list->get_selected(), -1);
	EXPECT_EQ(utf8_of(list->get_selected_string()), "");
	// Looking up a text is exact about case, unlike the ordering in add_sorted_string.
	EXPECT_EQ(list->find_string_index("b"), 1);
	EXPECT_EQ(list->find_string_index("B"), -1);
	EXPECT_EQ(events, Lines());

	// The cursor moves up with an item erased at or before it.
	list->set_multi_mode(true);
	list->set_cursor_pos(2);
	list->erase(2);
	list->erase(0);
	// After the two erasures only "b" is left to clear. The range has to end with both its maximum
	// and its value at 0.
	list->clear();
	EXPECT_EQ(list->get_size(), 0);
	EXPECT_EQ(list->get_range()->get_max(), 0);
	EXPECT_EQ(list->get_range()->get(), 0);
}

TEST_F(ListTest, SelectionFollowsTheMode) {
	struct Case {
		const char *name;
		bool multi;
		std::function<void(List *)> act;
		const char *items;
		Lines events;
	};
	// "changed" turns up only in the multi mode cases, where it follows each select and unselect,
	// even a select that hits no item. Clearing first through the second argument adds no signal
	// of its own.
	const Case cases[] = {
		{ "single: the last one alone", false, [](List *l) { l->select(2); l->select(4); }, "a b c d e* f",
				{ "selected 2", "selected 4" } },
		{ "multi: both", true, [](List *l) { l->select(2); l->select(4); }, "a b c* d e* f",
				{ "selected 2", "changed", "selected 4", "changed" } },
		{ "multi: cleared first", true, [](List *l) { l->select(2); l->select(4, true); }, "a b c d e* f",
				{ "selected 2", "changed", "selected 4", "changed" } },
		{ "single: no item clears all silently", false, [](List *l) { l->select(2); l->select(9); }, "a b c d e f",
				{ "selected 2" } },
		{ "multi: no item, only changed", true, [](List *l) { l->select(9); }, "a b c d e f", { "changed" } },
		{ "unselect", true, [](List *l) { l->select(1); l->unselect(1); }, "a b c d e f",
				{ "selected 1", "changed", "changed" } },
		{ "single: cursor position selects", false, [](List *l) { l->set_cursor_pos(3); }, "a b c d* e f",
				{ "selected 3" } },
		{ "multi: cursor position moves the cursor only", true, [](List *l) { l->set_cursor_pos(3); },
				"a b c d e f", {} },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		OpenList *list = list_of({ "a", "b", "c", "d", "e", "f" });
		list->set_multi_mode(c.multi);
		c.act(list);
		EXPECT_EQ(state(list), c.items);
		EXPECT_EQ(events, c.events);
		// The expected count is the number of stars in the expected string, so the item texts in
		// this table must not contain a star.
		EXPECT_EQ(list->get_selection_size(), int(std::count(c.items, c.items + strlen(c.items), '*')));
		events.clear();
		pool_delete(list);
	}
}

TEST_F(ListTest, ItDrawsNumbersSelectionAndCursor) {
	OpenList *list = list_of({ "apple", "pear", "plum" });
	// The argument is the number of the first item: 1 counts from 001 with three digits, 0 counts
	// from 0, and -1 turns the numbers off.
	list->set_number_elements(1);
	list->set_number_min_integers(3);
	list->select(1);
	EXPECT_EQ(shown(list), Lines({
								   "(5,16) 001 apple (0,0,0)",
								   "(5,34) 002 pear (255,255,255)",
								   "(5,52) 003 plum (0,0,0)",
						   }));
	Lines calls = drawn(list, list->get_size_cache());
	// Row 1 starts at y 2 + 18 = 20, and the box fills the full row between the frames, 100 - 2 *
	// 2 = 96 wide.
	EXPECT_EQ(fills_of(calls, SELECTED_FILL), Lines({ "(2,20) (96,18)" }));
	EXPECT_EQ(fills_of(calls, CURSOR_FILL), Lines());

	list->set_number_elements(0);
	list->set_number_min_integers(0);
	list->set_number_min_integers(40); // ignored
	EXPECT_EQ(shown(list)[0], "(5,16) 0 apple (0,0,0)");
	list->set_number_elements(-1);
	EXPECT_EQ(shown(list)[0], "(5,16) apple (0,0,0)");

	// The cursor box: multi mode's cursor while focused, single mode's row
	// under the mouse with the cursor hint.
	list->set_multi_mode(true);
	list->set_cursor_pos(2);
	// The cursor box is the row's box drawn in by 3 at the sides and 1 at top and bottom. Row 2
	// starts at (2,38), so the box starts at (5,39) and measures 96 - 6 = 90 by 18 - 2 = 16.
	EXPECT_EQ(fills_of(drawn(list, list->get_size_cache()), CURSOR_FILL), Lines({ "(5,39) (90,16)" }));
	list->set_multi_mode(false);
	list->set_cursor_hint(true);
	// y is 2 + 9 = 11, inside row 0, so the box moves to 2 + 1 = 3.
	move(Point(20, MARGIN + ROW / 2));
	EXPECT_EQ(fills_of(drawn(list, list->get_size_cache()), CURSOR_FILL), Lines({ "(5,3) (90,16)" }));
	EXPECT_EQ(list->get_min_total_height(), 2 * MARGIN + 3 * ROW);
}

TEST_F(ListTest, KeysMoveThePosition) {
	struct Case {
		const char *name;
		bool multi;
		int key;
		int selected; // the first selected item afterwards
		int first_row; // the first row drawn afterwards
		Lines events;
	};
	// Ten rows shown of 30 items, the position at 12 with rows 8..17 shown.
	const Case cases[] = {
		{ "down", false, KEY_DOWN, 13, 8, { "selected 13" } },
		{ "up", false, KEY_UP, 11, 8, { "selected 11" } },
		{ "page down: a whole page", false, KEY_PAGEDOWN, 22, 13, { "selected 22" } },
		{ "page up: half a page", false, KEY_PAGEUP, 7, 7, { "selected 7" } },
		{ "home", false, KEY_HOME, 0, 0, { "selected 0" } },
		{ "end", false, KEY_END, 29, 20, { "selected 29" } },
		{ "space in single mode does nothing", false, KEY_SPACE, 12, 8, {} },
		{ "return", false, KEY_RETURN, 12, 8, { "enter", "activated 12" } },
		{ "multi: down moves the cursor", true, KEY_DOWN, 12, 8, { "cursor 13" } },
		{ "multi: space toggles the cursor's item", true, KEY_SPACE, -1, 8, { "changed" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		OpenList *list = numbered(30, 10);
		list->set_multi_mode(c.multi);
		list->get_range()->set(8);
		// Single mode moves from the selected item and multi mode from the cursor, so both are put
		// at 12 to give either mode the same start. Row 12 is already in view, and the scroll
		// position of 8 stays.
		list->select(12);
		list->set_cursor_pos(12);
		events.clear();
		hit(stroke(c.key));
		EXPECT_EQ(list->get_selected(), c.selected);
		EXPECT_EQ(first_shown(list), (c.first_row < 10 ? "i0" : "i") + std::to_string(c.first_row));
		EXPECT_EQ(events, c.events); // and every one of them used
		pool_delete(list);
		events.clear();
	}
}

TEST_F(ListTest, KeysAtTheEndsStayInside) {
	OpenList *list = list_of({ "a", "b", "c" });
	hit(stroke(KEY_DOWN)); // nothing selected: the first
	hit(stroke(KEY_UP));
	EXPECT_EQ(state(list), "a* b c");
	hit(stroke(KEY_END));
	hit(stroke(KEY_DOWN));
	hit(stroke(KEY_PAGEDOWN));
	EXPECT_EQ(state(list), "a b c*");
	// Five keys give three signals. Up on the first item adds none, and one of the two keys
	// pressed on the last item selects it anew.
	EXPECT_EQ(events, Lines({ "selected 0", "selected 2", "selected 2" }));
}

TEST_F(ListTest, ClicksSelectAndMoveTheCursor) {
	OpenList *list = list_of({ "a", "b", "c" });
	click_row(list, 1);
	EXPECT_EQ(state(list), "a b* c");
	// y is 2 + 72 + 9 = 83, still inside the 94 pixel list but past its three items. This clears
	// the selection without a signal. Row 5 would be at 101, outside the list altogether.
	click_row(list, 4); // below the items: nothing selected
	EXPECT_EQ(state(list), "a b c");
	click_row(list, 5); // below the rows: nothing
	EXPECT_EQ(events, Lines({ "selected 1" }));

	list->set_multi_mode(true);
	list->select(0);
	events.clear();
	click_row(list, 2, KEY_MASK_CTRL);
	click_row(list, 0, KEY_MASK_CTRL);
	EXPECT_EQ(state(list), "a b c*");
	click_row(list, 1);
	EXPECT_EQ(state(list), "a b* c");
	// Ctrl adds item 2 to the selected item 0, then takes item 0 out again, which sends "changed"
	// without "selected". The plain click drops item 2 and leaves item 1 alone. The cursor follows
	// each click, and its signal comes last.
	EXPECT_EQ(events, Lines({ "selected 2", "changed", "cursor 2", "changed", "cursor 0", "selected 1", "changed", "cursor 1" }));
	events.clear();
	root->mouse_doubleclick(Point(20, MARGIN + 2 * ROW + 5), 0);
	EXPECT_EQ(events, Lines({ "activated 2" }));
}

TEST_F(ListTest, TheWheelScrollsFourRows) {
	OpenList *list = numbered(20, 5);
	// click_row sends a press and a release, yet the list moves four rows once, not twice.
	click_row(list, 0, 0, BUTTON_WHEEL_DOWN);
	EXPECT_EQ(list->get_range()->get(), 4);
	EXPECT_EQ(first_shown(list), "i04");
	click_row(list, 0, 0, BUTTON_WHEEL_DOWN);
	click_row(list, 0, 0, BUTTON_WHEEL_DOWN);
	click_row(list, 0, 0, BUTTON_WHEEL_DOWN);
	// Four notches would reach 16, but the last full page starts at 20 - 5 = 15. The notch back
	// counts from there, to 11.
	EXPECT_EQ(first_shown(list), "i15"); // 20 items, 5 shown
	click_row(list, 0, 0, BUTTON_WHEEL_UP);
	EXPECT_EQ(first_shown(list), "i11");
}

TEST_F(ListTest, TypingSearchesTheItems) {
	OpenList *list = list_of({ "Apple", "  banana", "Blueberry" });
	// The match skips leading blanks and ignores case, so "b" stops at "  banana". With "l" the
	// search text is "bl" and moves on to "Blueberry"; "blx" matches nothing and leaves the
	// selection alone. Each key is logged as unhandled even when the search has used it.
	hit(typed("b"));
	EXPECT_EQ(state(list), "Apple   banana* Blueberry");
	hit(typed("l"));
	EXPECT_EQ(state(list), "Apple   banana Blueberry*");
	hit(typed("x"));
	EXPECT_EQ(state(list), "Apple   banana Blueberry*");
	EXPECT_EQ(events, Lines({ "selected 1", "unhandled 47", "selected 2", "unhandled 57", "unhandled 69" }));

	// After a miss the search starts over; so it does after 1.5 s.
	events.clear();
	hit(typed("a"));
	// One millisecond short of the limit, so "p" still extends the search to "ap" and selects
	// Apple again. After the full 1500 the "b" stands alone and finds banana.
	timer->advance(1499);
	hit(typed("p"));
	EXPECT_EQ(state(list), "Apple*   banana Blueberry");
	timer->advance(1500);
	hit(typed("b"));
	EXPECT_EQ(state(list), "Apple   banana* Blueberry");
	EXPECT_EQ(events, Lines({ "selected 0", "unhandled 46", "selected 0", "unhandled 61", "selected 1", "unhandled 47" }));

	// Off, typing does nothing.
	list->set_incremental_search(false);
	events.clear();
	hit(typed("a"));
	EXPECT_EQ(events, Lines({ "unhandled 46" }));
}

TEST_F(ListTest, MultiModeSearchMovesTheCursorOnly) {
	OpenList *list = numbered(30, 5);
	list->set_multi_mode(true);
	// "i2" first fits i20. The cursor goes there, with nothing selected until Space picks the
	// cursor's item. The view scrolls just far enough to make 20 the last of five rows, 16..20.
	hit(typed("i2"));
	EXPECT_EQ(list->get_selected(), -1);
	hit(stroke(KEY_SPACE));
	EXPECT_EQ(list->get_selected(), 20);
	EXPECT_EQ(first_shown(list), "i16");
}

TEST_F(ListTest, AListDestroyedWhileSearchingLeavesNoTimer) {
	for (bool leave_window : { false, true }) {
		SCOPED_TRACE(leave_window ? "out of its window first" : "in its window");
		OpenList *list = list_of({ "apple" });
		// Counted relative to what was already running, so timers that are not the search's do not
		// disturb the check.
		int before = timer->active_count();
		hit(typed("a"));
		EXPECT_EQ(timer->active_count(), before + 1);
		if (leave_window)
			list->set_window(nullptr);
		pool_delete(list);
		EXPECT_EQ(timer->active_count(), before);
		// Goes well past the 1500 ms search limit, so a timer left behind would fire now, after
		// its list is gone.
		timer->advance(2000);
	}
}

TEST_F(ListTest, AnEditableListEditsInAPopup) {
	OpenList *list = list_of({ "one", "two", "three" }, 5, Point(10, 20));
	list->set_editable(true);
	Window *popup = list->get_editor_window();
	ASSERT_TRUE(popup);
	EXPECT_EQ(popup->get_parent(), root);
	EXPECT_FALSE(popup->is_visible());

	click_row(list, 1); // selects
	EXPECT_FALSE(popup->is_visible());
	click_row(list, 1); // opens the editor over the row
	ASSERT_TRUE(popup->is_visible());
	// The popup is as wide as the row, 100 - 2 * 2 = 96. It is usually of another height than the
	// row, so it is centred on it: row 1 starts at 20 + 2 + 18 = 40, and a popup 24 high would
	// start at 37.
	EXPECT_EQ(popup->get_size().x, 96);
	int height = popup->get_size().y;
	EXPECT_EQ(popup->get_pos(), Point(12, 20 + MARGIN + ROW - (height - ROW) / 2));
	EXPECT_EQ(utf8_of(list->get_editor()->get_text()), "two");

	// End puts the caret behind the text, so Backspace takes the "o" and "!" makes it "tw!".
	// Return then commits it.
	hit(stroke(KEY_END));
	hit(stroke(KEY_BACKSPACE));
	hit(typed("!"));
	hit(stroke(KEY_RETURN));
	EXPECT_FALSE(popup->is_visible());
	EXPECT_EQ(state(list), "one tw!* three");
	EXPECT_EQ(events, Lines({ "selected 1", "edited 1 tw!" }));

	// Enter opens it on the selected item, text selected; a click outside
	// closes it with nothing changed.
	events.clear();
	hit(stroke(KEY_RETURN));
	ASSERT_TRUE(popup->is_visible());
	EXPECT_EQ(utf8_of(list->get_editor()->get_text()), "tw!");
	// Inside the 400 by 300 root but clear of both the list and the popup.
	root->mouse_button(Point(300, 250), BUTTON_LEFT, true, 0);
	root->mouse_button(Point(300, 250), BUTTON_LEFT, false, 0);
	EXPECT_FALSE(popup->is_visible());
	EXPECT_EQ(state(list), "one tw!* three");
	EXPECT_EQ(events, Lines());
}

TEST_F(ListTest, ACommittedTextIsCutToTheLimit) {
	OpenList *list = list_of({ "one", "two" });
	list->set_editable(true);
	list->set_max_string_length(0); // ignored
	EXPECT_EQ(list->get_max_string_length(), 128);
	list->set_max_string_length(3);
	EXPECT_EQ(list->get_editor()->get_max_length(), 3);
	list->select(0);
	hit(stroke(KEY_RETURN));
	// Calling the signal directly passes by the editor's own length limit, so it is the list that
	// has to cut "abcdef" to "abc".
	list->get_editor()->text_enter_signal.call(String("abcdef"));
	EXPECT_EQ(state(list), "abc* two");
	EXPECT_EQ(events, Lines({ "selected 0", "edited 0 abc" }));

	// With nothing selected, Enter opens no editor.
	list->unselect(0);
	hit(stroke(KEY_RETURN));
	EXPECT_FALSE(list->get_editor_window()->is_visible());
}

TEST_F(ListTest, AnOpenEditFollowsItsItemAndEndsWithIt) {
	// The editor is open over "two"; then the items change under it, and
	// the editor's Enter comes.
	struct Case {
		const char *name;
		std::function<void(List *)> change;
		// Whether the popup outlives the change. An edit belongs to its item rather than to an
		// index: with "zero" put in at index 1, "two" moves to 2 and takes the new text there, its
		// selection mark moving along.
		bool still_open;
		const char *items;
		Lines heard;
	};
	const Case cases[] = {
		{ "the item erased", [](List *l) { l->erase(1); }, false, "one three", {} },
		{ "the list cleared", [](List *l) { l->clear(); }, false, "", {} },
		{ "an item before it erased", [](List *l) { l->erase(0); }, true, "new* three", { "edited 0 new" } },
		{ "an item after it erased", [](List *l) { l->erase(2); }, true, "one new*", { "edited 1 new" } },
		{ "an item added before it", [](List *l) { l->add_string("zero", 0); }, true, "zero one new* three", { "edited 2 new" } },
		{ "an item added at its place", [](List *l) { l->add_string("zero", 1); }, true, "one zero new* three", { "edited 2 new" } },
		{ "an item sorted in before it", [](List *l) { l->add_sorted_string("a"); }, true, "a one new* three", { "edited 2 new" } },
		{ "an item added after it", [](List *l) { l->add_string("four"); }, true, "one new* three four", { "edited 1 new" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		OpenList *list = list_of({ "one", "two", "three" });
		list->set_editable(true);
		list->select(1);
		hit(stroke(KEY_RETURN));
		ASSERT_TRUE(list->get_editor_window()->is_visible());
		events.clear();

		// Made before the change, so it counts reports from both the change and the Enter that
		// follows.
		ReportRecorder recorder;
		c.change(list);
		EXPECT_EQ(list->get_editor_window()->is_visible(), c.still_open);
		// Sent even when the change has closed the popup. In those cases the late Enter must alter
		// no item and send no signal.
		list->get_editor()->text_enter_signal.call(String("new"));
		EXPECT_FALSE(list->get_editor_window()->is_visible());
		EXPECT_EQ(state(list), c.items);
		EXPECT_EQ(events, c.heard);
		EXPECT_EQ(recorder.count(), 0u);
		ears.clear();
		events.clear();
		pool_delete(list);
	}
}

TEST_F(ListTest, ASecondPlacementBuildsNoSecondEditor) {
	OpenList *list = list_of({ "one" });
	Window *first = list->get_editor_window();
	// Taking the list out of its window and putting it back must keep the editor built the first
	// time. A list that was never placed has none at all.
	list->set_window(nullptr);
	list->set_window(root);
	EXPECT_EQ(list->get_editor_window(), first);
	OpenList *outside = make<OpenList>();
	EXPECT_EQ(outside->get_editor_window(), nullptr);
	pool_delete(outside);
}

// The skin's spacing and margin are a script's to set: at the int's
// edges the list goes on drawing and taking clicks and keys.
TEST_F(ListTest, SkinNumbersAtTheIntsEdgesAreHeldThere) {
	struct Case {
		int spacing, hmargin;
		size_t rows; // drawn
	};
	const Case cases[] = {
		{ INT32_MAX, 0, 0 }, // rows taller than any list
		{ INT32_MIN, 0, 0 }, // rows of no height
		{ 0, INT32_MAX, 3 },
		{ 0, INT32_MIN, 3 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::to_string(c.spacing) + " " + std::to_string(c.hmargin));
		// Set before the list is made, so its first layout already uses these numbers.
		skin->set_constant(C_LIST_SPACING, c.spacing);
		skin->set_constant(C_LIST_HMARGIN, c.hmargin);
		OpenList *list = list_of({ "a", "b", "c" });
		list->set_cursor_hint(true);
		list->select(1);
		EXPECT_EQ(shown(list).size(), c.rows);
		// From here on nothing is compared: the click, the key and the drawing only have to run to
		// their end.
		click_row(list, 0);
		hit(stroke(KEY_DOWN));
		drawn(list, list->get_size_cache());
		pool_delete(list);
	}
}

TEST_F(ListTest, WithoutARangeItDrawsItsBackgroundAndIgnoresInput) {
	OpenList *list = list_of({ "a", "b", "c" });
	list->select(0);
	list->set_range(nullptr);
	events.clear();
	Lines calls = drawn(list, list->get_size_cache());
	EXPECT_EQ(texts_of(calls), Lines());
	EXPECT_EQ(fills_of(calls, SELECTED_FILL), Lines());
	EXPECT_EQ(fills_of(calls, "(240,240,240)").size(), 1u); // the background's centre
	click_row(list, 1);
	hit(stroke(KEY_DOWN));
	hit(typed("b"));
	EXPECT_EQ(state(list), "a* b c");
	// Down is normally used by a focused list, but without a range it comes back unhandled like
	// the letter. The click leaves no trace.
	EXPECT_EQ(events, Lines({ "unhandled 187", "unhandled 47" }));
	// Adding and clearing otherwise update the range's maximum, so both have to work with no range
	// to update.
	list->add_string("d");
	list->clear();
}

TEST_F(ListTest, AHandlerMayDestroyTheList) {
	struct Case {
		const char *name;
		std::function<void(OpenList *)> act;
	};
	// Each action makes the list send "selected", which deletes it while its own input code is
	// still running: the click picks item 1, Down the first item, and "b" item 1.
	const Case cases[] = {
		{ "a click", [this](OpenList *l) { click_row(l, 1); } },
		{ "a key", [this](OpenList *l) { hit(stroke(KEY_DOWN)); } },
		{ "a search", [this](OpenList *l) { hit(typed("b")); } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		OpenList *list = list_of({ "a", "b" });
		list->set_multi_mode(false);
		// Clears its pointer after deleting, so the check after the action proves the handler ran
		// without touching the list, which is gone by then.
		struct Killer : public SignalTarget {
			List *list = nullptr;
			void kill(int) {
				pool_delete(list);
				list = nullptr;
			}
		} killer;
		killer.list = list;
		list->selected_signal.connect(Method1<int>(&killer, &Killer::kill));
		ReportRecorder reports;
		c.act(list);
		EXPECT_EQ(killer.list, nullptr);
	}
}
