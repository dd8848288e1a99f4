/*
 * Checks a combo box from both ends: through its own calls and through mouse and keyboard input
 * sent by way of the root window. A box gets its popup when it is placed in a window, and that
 * popup holds the list whose rows the tests click. Most checks compare three things that can
 * change separately: the entries with their selection mark, the text shown in the line edit, and
 * the announcements in the log. Whether the box is already placed matters, because selections made
 * before that are not announced.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "gui/base/skin.h"
#include "gui/widgets/arrow_button.h"
#include "gui/widgets/combo_box.h"
#include "gui/widgets/line_edit.h"
#include "gui/widgets/list.h"
#include "gui/widgets/scroll_bar.h"
#include "os/keyboard.h"
#include "tests/gui/support/input_fixture.h"
#include "tests/support/test_text.h"

using namespace GUI;

// A combo box with its popup and list in reach.
struct OpenCombo : public ComboBox {
	using ComboBox::get_list;
	using ComboBox::get_popup_window;
	explicit OpenCombo(int p_mode = MODE_SELECT) :
			ComboBox(p_mode) {}
};

// Destroys a combo box from its own selected_signal.
struct ComboBreaker : public SignalTarget {
	ComboBox *combo = nullptr;
	// Frees the box while its signal is still being sent. The pointer is stale afterwards and must
	// be set again before the next use.
	void chosen(int p_index) { pool_delete(combo); }
};

// With the default skin the popup's frame is 2 on every side and the list's
// too, and a row is 16 + 2 high.
enum {
	// Both sides of the frame together, 2 + 2, whereas LIST_MARGIN is one side and is doubled in
	// the height sums. Three rows make 4 + 4 + 54 = 62.
	POPUP_FRAME = 4,
	LIST_MARGIN = 2,
	ROW = 18,
};

class ComboBoxTest : public InputTest {
protected:
	// A combo box of p_entries at p_rect in the root frame, its selected
	// signal heard as "combo selected <index>".
	OpenCombo *combo_at(const Rect &p_rect, int p_mode, std::initializer_list<const char *> p_entries) {
		OpenCombo *combo = make<OpenCombo>(p_mode);
		// The entries go in before the box is placed and before the listener is connected, so the
		// automatic selection of the first one stays out of the log.
		for (const char *entry : p_entries)
			combo->add_string(entry);
		put(combo, p_rect);
		ears.listen(combo->selected_signal, "combo selected");
		settle();
		return combo;
	}
	// Relies on the arrow being the box's first child. The cast is unchecked, so a change in the
	// order of the children would break the tests here that use it.
	static ArrowButton *arrow_of(ComboBox *p_combo) { return static_cast<ArrowButton *>(p_combo->first_child().frame); }
	// Joins the entries with spaces and puts a star after the selected one, as in "a b* c".
	// Without a star, no entry is selected.
	static std::string entries_of(ComboBox *p_combo) {
		std::string result;
		for (int i = 0; i < p_combo->get_size(); i++)
			result += (i ? " " : "") + utf8_of(p_combo->get_string(i)) + (i == p_combo->get_selected() ? "*" : "");
		return result;
	}
	// Without an index, get_string() gives the text of the line edit, which need not match any
	// entry.
	static std::string shown(ComboBox *p_combo) { return utf8_of(p_combo->get_string()); }
	// A press and release on a row of the popup's list, through the root.
	void click_row(OpenCombo *p_combo, int p_row) {
		Rect list = place(p_combo->get_list());
		// The middle of the row: row 2 is hit 2 + 36 + 9 = 47 pixels below the top of the list.
		// The popup must be open. The box is not touched after the press, since a handler may have
		// destroyed it.
		Point at = list.pos + Point(20, LIST_MARGIN + p_row * ROW + ROW / 2);
		press(at);
		release(at);
	}
};

TEST_F(ComboBoxTest, ItDropsItsListRightBelowItselfAndAsWide) {
	struct Case {
		const char *name;
		int mode;
		bool on_arrow; // else on the line edit
		bool drops;
	};
	const Case cases[] = {
		{ "select mode, the line edit", ComboBox::MODE_SELECT, false, true },
		{ "select mode, the arrow", ComboBox::MODE_SELECT, true, true },
		{ "edit mode, the arrow", ComboBox::MODE_EDIT, true, true },
		{ "edit mode, the line edit takes the click", ComboBox::MODE_EDIT, false, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		OpenCombo *combo = combo_at(Rect(10, 20, 120, 0), c.mode, { "a", "b", "c" });
		Window *popup = combo->get_popup_window();
		ASSERT_TRUE(popup);
		EXPECT_EQ(popup->get_parent(), root);
		EXPECT_FALSE(popup->is_visible());
		EXPECT_EQ(arrow_of(combo)->get_focus_mode(), FOCUS_NONE);
		click(c.on_arrow ? static_cast<Frame *>(arrow_of(combo)) : combo->get_line_edit());
		EXPECT_EQ(popup->is_visible(), c.drops);
		if (c.drops) {
			// The box was placed with a height of 0, so the height it really took is read back to
			// find where the popup must begin.
			int height = combo->get_size_cache().y;
			EXPECT_EQ(popup->get_pos(), Point(10, 20 + height));
			EXPECT_EQ(popup->get_size(), Point(120, POPUP_FRAME + 2 * LIST_MARGIN + 3 * ROW));
			// The list has the focus once it is open, so keys go to it and not to the line edit.
			EXPECT_TRUE(combo->get_list()->has_focus());
		}
		pool_delete(combo);
	}

	// Nothing to choose from: nothing opens.
	OpenCombo *empty = combo_at(Rect(10, 20, 120, 0), ComboBox::MODE_SELECT, {});
	click(empty->get_line_edit());
	click(arrow_of(empty));
	EXPECT_FALSE(empty->get_popup_window()->is_visible());
	// The combo box keeps to its own height in a taller place.
	EXPECT_FALSE(empty->can_fill_vertical());
}

TEST_F(ComboBoxTest, ManyEntriesScrollInAPopupOfTheSkinsHeight) {
	OpenCombo *few = combo_at(Rect(10, 10, 80, 0), ComboBox::MODE_SELECT, { "a", "b" });
	OpenCombo *many = combo_at(Rect(100, 10, 80, 0), ComboBox::MODE_SELECT, {});
	for (int i = 0; i < 20; i++)
		many->add_string(("entry " + std::to_string(i)).c_str());
	struct Case {
		OpenCombo *combo;
		int height;
		bool bar;
	};
	// Two rows need 4 + 4 + 36 = 44 pixels and fit. Twenty would need 368, so the popup stops at
	// 200 and the bar appears.
	const Case cases[] = {
		{ few, POPUP_FRAME + 2 * LIST_MARGIN + 2 * ROW, false },
		{ many, 200, true },
	};
	for (const Case &c : cases) {
		click(arrow_of(c.combo));
		Window *popup = c.combo->get_popup_window();
		EXPECT_EQ(popup->get_size().y, c.height);
		// The bar is the popup's newest frame.
		ScrollBar *bar = static_cast<ScrollBar *>(popup->get_root_frame()->first_child().frame);
		// The bar and the list share one range object, so scrolling either moves both.
		EXPECT_EQ(bar->get_range(), c.combo->get_list()->get_range());
		EXPECT_EQ(bar->is_visible(), c.bar);
		popup->hide();
	}
	// The limit is read at each opening: this box has already been opened once at 200.
	skin->set_constant(C_COMBOBOX_POPUP_MAX_HEIGHT, 120);
	click(arrow_of(many));
	EXPECT_EQ(many->get_popup_window()->get_size().y, 120);
}

TEST_F(ComboBoxTest, ThePopupIsDrawnOnTheComboBoxPopupBox) {
	// The two boxes get different colours, so the fill tells which one was used.
	skin->set_stylebox(SB_COMBO_POPUP, StyleBox(0, Color(1, 2, 3), Color(1, 2, 3), Color(1, 2, 3), false));
	skin->set_stylebox(SB_POPUP_BG, StyleBox(0, Color(4, 5, 6), Color(4, 5, 6), Color(4, 5, 6), false));
	OpenCombo *combo = combo_at(Rect(10, 10, 80, 0), ComboBox::MODE_SELECT, { "a" });
	click(arrow_of(combo));
	Window *popup = combo->get_popup_window();
	// Drops what placing and opening the box drew, leaving the calls of one full redraw to be
	// counted.
	painter->calls.clear();
	popup->redraw_all();
	EXPECT_EQ(fills_of(painter->texts(), "(1,2,3)").size(), 1u);
	EXPECT_TRUE(fills_of(painter->texts(), "(4,5,6)").empty());
}

TEST_F(ComboBoxTest, TheFirstEntryIsShownAndSelected) {
	for (bool placed : { false, true }) {
		SCOPED_TRACE(placed ? "in a window" : "before placement");
		events.clear();
		OpenCombo *combo = make<OpenCombo>();
		ears.listen(combo->selected_signal, "combo selected");
		if (placed)
			put(combo, Rect(10, 10, 80, 0));
		combo->add_string("one");
		EXPECT_EQ(shown(combo), "one");
		EXPECT_EQ(entries_of(combo), "one*");
		combo->add_string("two");
		// Inserting before the selected entry moves it from index 0 to 1. The selection follows
		// the entry, so the shown text stays and nothing further is announced.
		combo->add_string("zero", 0);
		EXPECT_EQ(shown(combo), "one");
		EXPECT_EQ(entries_of(combo), "zero one* two");
		EXPECT_EQ(events, placed ? Lines({ "combo selected 0" }) : Lines());
		pool_delete(combo);
	}

	OpenCombo *sorted = make<OpenCombo>();
	sorted->add_sorted_string("b");
	sorted->add_sorted_string("C");
	sorted->add_sorted_string("a");
	// Sorting ignores case: by character code "C" would come before "a". The selection stays on
	// "b", the first entry added, as "a" goes in ahead of it.
	EXPECT_EQ(entries_of(sorted), "a b* C");
	EXPECT_EQ(shown(sorted), "b");
	EXPECT_EQ(sorted->find_string_index("C"), 2);
	pool_delete(sorted);
}

TEST_F(ComboBoxTest, EnterInTheLineEditDoesWhatTheModeSays) {
	struct Case {
		const char *name;
		int mode;
		const char *entries;
		const char *shown;
	};
	// Entry "a" is selected at the start in each case. In add mode it stays selected although the
	// line edit ends up empty.
	const Case cases[] = {
		{ "add: appended, the line edit emptied", ComboBox::MODE_ADD, "a* b new", "" },
		{ "edit: the selected entry renamed", ComboBox::MODE_EDIT, "new* b", "new" },
		{ "hinter: nothing", ComboBox::MODE_HINTER, "a* b", "new" },
		{ "select: nothing can be typed", ComboBox::MODE_SELECT, "a* b", "a" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		OpenCombo *combo = combo_at(Rect(10, 10, 120, 0), c.mode, { "a", "b" });
		combo->get_line_edit()->get_focus();
		// With the whole text selected, typing replaces the shown "a" instead of mixing with it.
		combo->get_line_edit()->select_all();
		type("new");
		hit(stroke(KEY_RETURN));
		EXPECT_EQ(entries_of(combo), c.entries);
		EXPECT_EQ(shown(combo), c.shown);
		pool_delete(combo);
	}
}

TEST_F(ComboBoxTest, AChosenEntryIsShownAndAnnounced) {
	OpenCombo *combo = combo_at(Rect(10, 10, 120, 0), ComboBox::MODE_SELECT, { "a", "b", "c" });
	click(combo->get_line_edit());
	click_row(combo, 2);
	EXPECT_FALSE(combo->get_popup_window()->is_visible());
	EXPECT_EQ(shown(combo), "c");
	EXPECT_EQ(entries_of(combo), "a b c*");
	EXPECT_EQ(events, Lines({ "combo selected 2" }));

	// select() in a window is a choice like a click.
	events.clear();
	combo->select(1);
	EXPECT_EQ(shown(combo), "b");
	EXPECT_EQ(events, Lines({ "combo selected 1" }));

	// Before placement it only shows the entry.
	OpenCombo *loose = make<OpenCombo>();
	ears.listen(loose->selected_signal, "loose selected");
	for (const char *entry : { "x", "y", "z" })
		loose->add_string(entry);
	loose->select(2);
	EXPECT_EQ(shown(loose), "z");
	EXPECT_EQ(entries_of(loose), "x y z*");
	// The popup does not exist until the box is placed in a window.
	EXPECT_EQ(loose->get_popup_window(), nullptr);
	put(loose, Rect(10, 50, 120, 0));
	// The log still holds just the other box's line, so neither the early select(2) nor the
	// placement was announced.
	EXPECT_EQ(events, Lines({ "combo selected 1" }));

	// A later placement keeps the popup it has.
	Window *popup = loose->get_popup_window();
	ASSERT_TRUE(popup);
	// Leaving the window and coming back must not build a second popup, so the pointers are
	// compared.
	loose->set_window(nullptr);
	loose->set_window(root);
	EXPECT_EQ(loose->get_popup_window(), popup);
}

TEST_F(ComboBoxTest, RenamingTheSelectedEntryRenamesTheShownText) {
	struct Case {
		const char *name;
		int index;
		const char *entries;
		const char *shown;
	};
	const Case cases[] = {
		{ "the selected entry", 1, "a b2* c", "b2" },
		{ "another entry", 2, "a b* c2", "b" },
		{ "past the list", 3, "a b* c", "b" },
		{ "before the list", -1, "a b* c", "b" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		OpenCombo *combo = combo_at(Rect(10, 10, 120, 0), ComboBox::MODE_SELECT, { "a", "b", "c" });
		combo->select(1);
		// The new text is the old one with a "2" added, so "b" becomes "b2". For the indices
		// outside the list get_string() gives an empty text, and the "2" passed on must land
		// nowhere.
		combo->set_string((utf8_of(combo->get_string(c.index)) + "2").c_str(), c.index);
		EXPECT_EQ(entries_of(combo), c.entries);
		EXPECT_EQ(shown(combo), c.shown);
		pool_delete(combo);
	}

	// With nothing selected, a text for no entry leaves the line edit be.
	OpenCombo *typed_in = combo_at(Rect(10, 10, 120, 0), ComboBox::MODE_HINTER, {});
	typed_in->get_line_edit()->set_text("free text");
	// An index of -1 must not be taken for the selected entry when there is none.
	typed_in->set_string("x", -1);
	EXPECT_EQ(shown(typed_in), "free text");
}

TEST_F(ComboBoxTest, IndicesWithoutAnEntryChangeNoEntry) {
	OpenCombo *combo = combo_at(Rect(10, 10, 120, 0), ComboBox::MODE_SELECT, { "a", "b" });
	events.clear();
	combo->erase(2);
	combo->erase(-1);
	EXPECT_EQ(utf8_of(combo->get_string(2)), "");
	EXPECT_EQ(utf8_of(combo->get_string(-1)), "");
	EXPECT_EQ(entries_of(combo), "a* b");
	// The list deselects the others for an index it has not: no entry is
	// chosen, so none is shown or announced.
	combo->select(7);
	EXPECT_EQ(entries_of(combo), "a b");
	EXPECT_EQ(shown(combo), "");
	EXPECT_EQ(events, Lines());
	// Erasing leaves the shown text; clearing empties both.
	combo->select(1);
	// Erases the selected entry itself, and its text still stays in the line edit.
	combo->erase(1);
	EXPECT_EQ(shown(combo), "b");
	combo->clear();
	EXPECT_EQ(combo->get_size(), 0);
	EXPECT_EQ(shown(combo), "");
	click(arrow_of(combo));
	EXPECT_FALSE(combo->get_popup_window()->is_visible());
}

TEST_F(ComboBoxTest, AHandlerMayDestroyTheComboBox) {
	ComboBreaker breaker;
	for (bool by_click : { true, false }) {
		SCOPED_TRACE(by_click ? "a click in the popup" : "select");
		OpenCombo *combo = combo_at(Rect(10, 10, 120, 0), ComboBox::MODE_SELECT, { "a", "b" });
		// One breaker serves both rounds, so it is pointed at the new box before anything can be
		// chosen.
		breaker.combo = combo;
		combo->selected_signal.connect(Method1<int>(&breaker, &ComboBreaker::chosen));
		if (by_click) {
			click(arrow_of(combo));
			click_row(combo, 1);
		} else {
			combo->select(1);
		}
		// The container has no child left, so the destroyed box has taken itself out of it.
		EXPECT_EQ(box->first_child().frame, nullptr);
		// Runs an update pass after the box is gone, to show that the root does not stumble over
		// it.
		root->check_for_updates();
	}
}
