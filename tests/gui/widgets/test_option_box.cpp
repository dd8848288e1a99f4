/*
 * Exercises the two drop-down boxes, which hold a record of their items and show them in a popup
 * menu. Items added before a box has a window wait in the record and reach the menu once a window
 * is set. A click announces the box, then the menu, and opens it; a choice is signalled, and the
 * option box also takes over the item's text and icon while the menu box keeps its own. Further
 * tests cover the skin entries each box reads, handlers that destroy the box, and a menu freed
 * along with its window.
 */
#include <gtest/gtest.h>

#include "gui/base/skin.h"
#include "gui/widgets/option_box.h"
#include "gui/widgets/popup_menu.h"
#include "os/keyboard.h"
#include "tests/gui/support/menu_fixture.h"
#include "tests/support/report_recorder.h"

using namespace GUI;

// The boxes with their menu in reach.
template <class T>
struct Open : public T {
	using DropDownButton::get_menu;
	// Passes text and icon on to the box. The using declaration above makes get_menu callable from
	// the tests.
	Open(const String &p_text, BitmapID p_icon) :
			T(p_text, p_icon) {}
};

class OptionBoxTest : public MenuTest {
protected:
	BitmapID icon = INVALID_BITMAP_ID;

	// The base fixture is set up first, because the bitmap is created through its painter.
	void SetUp() override {
		MenuTest::SetUp();
		icon = painter->create_bitmap(Point(6, 6), MODE_PIXMAP, false);
	}
	// Items of every kind, as a caller fills a box before placing it.
	template <class T>
	void fill(T *p_box) {
		// Ids follow the last one given: "auto" gets 0, "seven" states 7, the separator takes
		// none, "pictured" gets 8 and the last states 9. The next item added without an id would
		// be 10.
		p_box->add_item("auto");
		p_box->add_item("seven", 7, KEY_s, false);
		p_box->add_separator();
		p_box->add_item(icon, "pictured");
		p_box->add_item(icon, "pictured nine", 9);
	}
};

TEST_F(OptionBoxTest, ItemsAddedBeforeAWindowAppearOnceTheBoxHasOne) {
	Open<OptionBox> *option = make<Open<OptionBox>>("option", -1);
	Open<MenuBox> *commands = make<Open<MenuBox>>("commands", -1);
	fill(option);
	fill(commands);
	// Without a window there is no menu yet, so the items exist in the box's record alone.
	EXPECT_EQ(option->get_menu(), nullptr);
	put(option, Rect(10, 10, 80, 0));
	put(commands, Rect(100, 10, 80, 0));
	const Lines expected = { "auto #0", "seven #7", "--", "pictured #8", "pictured nine #9" };
	for (PopUpMenu *menu : { option->get_menu(), commands->get_menu() }) {
		ASSERT_TRUE(menu);
		EXPECT_EQ(entries(menu), expected);
		EXPECT_EQ(item(menu, 7)->get_shortcut(), KEY_s);
		// The shortcut was added with false, so the item carries the key but does not react to it.
		EXPECT_FALSE(item(menu, 7)->is_shortcut_active());
		EXPECT_EQ(item(menu, 8)->get_icon(), icon);
		EXPECT_EQ(menu->get_parent(), root);
	}

	// Another placement keeps the menu.
	PopUpMenu *first = option->get_menu();
	// Taking the window away and giving it back must not build a second menu or add the recorded
	// items twice; both the pointer and the entries are compared for that.
	option->set_window(nullptr);
	option->set_window(root);
	EXPECT_EQ(option->get_menu(), first);
	EXPECT_EQ(entries(first), expected);

	// From now on additions go straight to the menu.
	option->add_item("late");
	option->add_item(icon);
	// "late" took id 10, so the item with an icon and no text is 11, and its empty text leaves the
	// entry starting with a space.
	EXPECT_EQ(entries(first).back(), " #11");
	option->clear();
	EXPECT_EQ(entries(first), Lines());
	// No item was selected, so the box still shows the text it was made with.
	EXPECT_EQ(utf8_of(option->get_text()), "option");
}

TEST_F(OptionBoxTest, SelectTakesAKnownItemOnly) {
	// A value different from the icon of the pictured items, so that the number alone tells
	// whether an icon came from the item or from the skin.
	skin->set_bitmap(BITMAP_BUTTON_DEFAULT_ICON, icon + 1);
	struct Case {
		const char *name;
		bool placed;
	};
	// The same calls run twice: without a window select must find the item in the box's record,
	// and with one it must find it in the menu.
	for (const Case &c : { Case{ "recorded", false }, Case{ "in the menu", true } }) {
		SCOPED_TRACE(c.name);
		Open<OptionBox> *box = make<Open<OptionBox>>("box", -1);
		fill(box);
		if (c.placed)
			put(box, Rect(10, 10, 80, 0));
		EXPECT_EQ(box->get_selected(), 0);
		box->select(3); // none has it
		box->select(-5);
		// An unknown id leaves both the selection and the shown text as they were.
		EXPECT_EQ(box->get_selected(), 0);
		EXPECT_EQ(utf8_of(box->get_text()), "box");
		box->select(9);
		EXPECT_EQ(box->get_selected(), 9);
		EXPECT_EQ(utf8_of(box->get_text()), "pictured nine");
		EXPECT_EQ(box->get_icon(), icon);
		// The icon of the item selected before has to go as well, though this item was added
		// without one.
		box->select(7);
		EXPECT_EQ(utf8_of(box->get_text()), "seven");
		if (c.placed) {
			EXPECT_EQ(box->get_icon(), icon + 1); // the item's: the skin's default icon
		} else {
			EXPECT_FALSE(box->has_icon()); // the record's
		}
		// A box that was not put anywhere belongs to no tree of frames, so the test frees it here.
		if (!c.placed)
			pool_delete(box);
	}
}

TEST_F(OptionBoxTest, AClickOpensTheMenuBelowTheBoxAfterAnnouncingIt) {
	Open<OptionBox> *option = make<Open<OptionBox>>("option", -1);
	Open<MenuBox> *commands = make<Open<MenuBox>>("commands", -1);
	option->add_item("a");
	commands->add_item("a");
	put(option, Rect(10, 20, 80, 0));
	put(commands, Rect(100, 20, 90, 0));
	struct Case {
		DropDownButton *box;
		PopUpMenu *menu;
		Point least; // the menu's least size
	};
	// The least width is the width each box was placed with. The menu box also asks for a height
	// of at least 100, while the option box sets no least height.
	const Case cases[] = {
		{ option, option->get_menu(), Point(80, 0) },
		{ commands, commands->get_menu(), Point(90, 100) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(utf8_of(c.box->get_type()));
		ears.listen(c.box->pre_show_signal, "box pre_show");
		ears.listen(c.menu->pre_show_signal, "menu pre_show");
		settle();
		click(c.box);
		EXPECT_EQ(events, Lines({ "box pre_show", "menu pre_show" }));
		EXPECT_TRUE(c.menu->is_visible());
		Rect box = place(c.box);
		// The menu's top left corner meets the bottom left corner of the box: same x, and y moved
		// down by the height of the box.
		EXPECT_EQ(c.menu->get_pos(), box.pos + Point(0, box.size.y));
		Point minimum = c.menu->get_root_frame()->get_minimum_size();
		// Each dimension is the larger of what the items need and the least size. If the items
		// needed 40 by 30, the option box's menu would be 80 by 30 and the menu box's 90 by 100.
		EXPECT_EQ(c.menu->get_size(), Point(std::max(minimum.x, c.least.x), std::max(minimum.y, c.least.y)));
		// Keeps the check above meaningful: with items 100 high or more, the least height of the
		// menu box would not show in the result.
		EXPECT_LT(minimum.y, 100);
		// Closed before the next round, because an open menu would meet the next click first.
		c.menu->hide();
	}
}

TEST_F(OptionBoxTest, AChoiceIsShownByTheOptionBoxAndOnlyAnnouncedByTheMenuBox) {
	skin->set_bitmap(BITMAP_BUTTON_DEFAULT_ICON, icon + 1);
	Open<OptionBox> *option = make<Open<OptionBox>>("option", -1);
	Open<MenuBox> *commands = make<Open<MenuBox>>("commands", -1);
	fill(option);
	fill(commands);
	put(option, Rect(10, 10, 80, 0));
	put(commands, Rect(100, 10, 90, 0));
	ears.listen(option->selected_signal, "option selected");
	ears.listen(commands->item_selected_signal, "commands selected");

	click(option);
	settle();
	// Item 8 is "pictured", so both its text and its icon must arrive on the option box.
	click(item(option->get_menu(), 8));
	EXPECT_EQ(events, Lines({ "option selected 8" }));
	EXPECT_EQ(utf8_of(option->get_text()), "pictured");
	EXPECT_EQ(option->get_icon(), icon);
	EXPECT_EQ(option->get_selected(), 8);
	EXPECT_FALSE(option->get_menu()->is_visible());
	click(option);
	settle();
	// "auto" has no icon of its own, so the box must drop the pictured one and show the skin's
	// default.
	click(item(option->get_menu(), 0));
	EXPECT_EQ(option->get_icon(), icon + 1);

	events.clear();
	click(commands);
	settle();
	// The menu box passes on the id of the chosen item, but its own text stays "commands" where
	// the option box would have changed.
	click(item(commands->get_menu(), 7));
	EXPECT_EQ(events, Lines({ "commands selected 7" }));
	EXPECT_EQ(utf8_of(commands->get_text()), "commands");
	EXPECT_FALSE(commands->get_menu()->is_visible());
}

TEST_F(OptionBoxTest, TheBoxesReadTheirOwnSkinEntries) {
	OptionBox *option = put(make<OptionBox>("o", -1), Rect(10, 10, 0, 0));
	MenuBox *commands = put(make<MenuBox>("m", -1), Rect(100, 10, 0, 0));
	// The style box for an index without an entry. The comparisons below are made by address, so
	// two entries with equal contents still count as different.
	const StyleBox &empty = skin->get_stylebox(-1);
	struct StyleCase {
		int asked;
		const StyleBox *option;
		const StyleBox *menu;
	};
	// Button styles are redirected to the box's own entries, the two check mark styles to the
	// empty one, and a style that is not the button's, such as the list's, passes through
	// unchanged.
	const StyleCase styles[] = {
		{ SB_BUTTON_NORMAL, &skin->get_stylebox(SB_OPTIONBOX_NORMAL), &skin->get_stylebox(SB_MENUBOX_NORMAL) },
		{ SB_BUTTON_PRESSED, &skin->get_stylebox(SB_OPTIONBOX_PRESSED), &skin->get_stylebox(SB_MENUBOX_PRESSED) },
		{ SB_BUTTON_HOVER, &skin->get_stylebox(SB_OPTIONBOX_HOVER), &skin->get_stylebox(SB_MENUBOX_HOVER) },
		{ SB_BUTTON_FOCUS, &skin->get_stylebox(SB_OPTIONBOX_FOCUS), &skin->get_stylebox(SB_MENUBOX_FOCUS) },
		{ SB_BUTTON_CHECKED, &empty, &empty },
		{ SB_BUTTON_UNCHECKED, &empty, &empty },
		{ SB_LIST_NORMAL, &skin->get_stylebox(SB_LIST_NORMAL), &skin->get_stylebox(SB_LIST_NORMAL) },
	};
	for (const StyleCase &c : styles) {
		SCOPED_TRACE(c.asked);
		EXPECT_EQ(&option->stylebox(c.asked), c.option);
		EXPECT_EQ(&commands->stylebox(c.asked), c.menu);
	}

	// Each constant gets a value that gives away its index, so an answer shows which entry was
	// read. Since the lowest value is 100, an answer of 0 cannot have come from the skin.
	for (int index = 0; index < C_MAX; index++)
		skin->set_constant(index, 100 + index);
	struct ConstantCase {
		int asked;
		int option;
		int menu;
	};
	// The three checkbox and centring constants are 0 for both boxes, whatever the skin holds.
	const ConstantCase constants[] = {
		{ C_BUTTON_SEPARATION, 100 + C_OPTIONBOX_SEPARATION, 100 + C_MENUBOX_SEPARATION },
		{ C_BUTTON_EXTRA_MARGIN, 100 + C_OPTIONBOX_EXTRA_MARGIN, 100 + C_MENUBOX_EXTRA_MARGIN },
		{ C_BUTTON_DISPLACEMENT, 100 + C_OPTIONBOX_DISPLACEMENT, 100 + C_MENUBOX_DISPLACEMENT },
		{ C_BUTTON_HAS_CHECKBOX, 0, 0 },
		{ C_BUTTON_LABEL_ALIGN_CENTER, 0, 0 },
		{ C_BUTTON_CHECKBOX_SIZE, 0, 0 },
		{ C_LABEL_MARGIN, 100 + C_LABEL_MARGIN, 100 + C_LABEL_MARGIN },
	};
	for (const ConstantCase &c : constants) {
		SCOPED_TRACE(c.asked);
		EXPECT_EQ(option->constant(c.asked), c.option);
		EXPECT_EQ(commands->constant(c.asked), c.menu);
	}

	// The same device as for the constants: the red channel holds the index of the colour, and
	// below a font's number is 50 plus its index.
	for (int index = 0; index < COLOR_MAX; index++)
		skin->set_color(index, Color(index, 0, 0));
	for (int index = 0; index < FONT_MAX; index++)
		skin->set_font(index, 50 + index);
	struct ColorCase {
		int asked;
		int option;
		int menu;
	};
	// The boxes differ in the hover colour: the option box has an entry of its own, while the menu
	// box reads the button's. The shortcut colour passes through for both.
	const ColorCase colors[] = {
		{ COLOR_BUTTON_FONT, COLOR_OPTIONBOX_FONT, COLOR_MENUBOX_FONT },
		{ COLOR_BUTTON_FONT_HOVER, COLOR_OPTIONBOX_FONT_HOVER, COLOR_BUTTON_FONT_HOVER },
		{ COLOR_BUTTON_SHORTCUT_FONT, COLOR_BUTTON_SHORTCUT_FONT, COLOR_BUTTON_SHORTCUT_FONT },
	};
	for (const ColorCase &c : colors) {
		SCOPED_TRACE(c.asked);
		EXPECT_EQ(option->color(c.asked).r, c.option);
		EXPECT_EQ(commands->color(c.asked).r, c.menu);
	}
	// A request for the label font is redirected too, so all the text in a box uses one font.
	for (int asked : { FONT_BUTTON, FONT_LABEL }) {
		EXPECT_EQ(option->font(asked), 50 + FONT_OPTIONBOX);
		EXPECT_EQ(commands->font(asked), 50 + FONT_MENUBOX);
	}
	skin->set_bitmap(BITMAP_BUTTON_CHECKED, 4);
	EXPECT_EQ(option->bitmap(BITMAP_BUTTON_CHECKED), 4); // bitmaps pass through
	EXPECT_EQ(utf8_of(option->get_type()), "OptionBox");
	EXPECT_EQ(utf8_of(commands->get_type()), "MenuBox");
}

TEST_F(OptionBoxTest, ABoxHandlerMayRefillTheMenuOrDestroyTheBox) {
	struct Handler : public SignalTarget {
		Open<OptionBox> *box = nullptr;
		int round = 0;
		// Runs while the box is about to open. Clearing restarts the ids, so the first round
		// leaves one item, "1" with id 0, in place of "stale".
		void refill() {
			box->clear();
			box->add_item(String::num(++round));
		}
		// Frees the box while its own selected_signal is still being emitted, so the code that
		// emits it must not touch the box afterwards.
		void destroy(int p_id) { pool_delete(box); }
	} handler;
	Open<OptionBox> *box = make<Open<OptionBox>>("box", -1);
	handler.box = box;
	box->add_item("stale");
	put(box, Rect(10, 10, 80, 0));
	box->pre_show_signal.connect(Method(&handler, &Handler::refill));
	box->selected_signal.connect(Method1<int>(&handler, &Handler::destroy));
	// Fetched once and used after the click: refilling replaces the items but keeps the menu
	// object.
	PopUpMenu *menu = box->get_menu();
	click(box);
	settle();
	EXPECT_EQ(entries(menu), Lines({ "1 #0" }));

	// The choice closes the box's dialog, box and menu with it.
	ReportRecorder recorder;
	click(item(menu, 0));
	EXPECT_EQ(box, handler.box);
	move(Point(50, 50)); // the root has the events again
	handler.clear_connections();
}

TEST_F(OptionBoxTest, APreShowHandlerMayDestroyTheBox) {
	struct Destroyer : public SignalTarget {
		DropDownButton *box = nullptr;
		void destroy() { pool_delete(box); }
	} destroyer;
	for (bool option : { true, false }) {
		SCOPED_TRACE(option);
		// The cast gives both arms of the conditional a common type, since neither box class
		// converts to the other.
		DropDownButton *box = option ? static_cast<DropDownButton *>(make<OptionBox>("o", -1)) : make<MenuBox>("m", -1);
		box->add_item("a");
		put(box, Rect(10, 10, 80, 0));
		destroyer.box = box;
		box->pre_show_signal.connect(Method(&destroyer, &Destroyer::destroy));
		ReportRecorder recorder;
		// Given as points and not through the box, which is gone once its handler has run. (15,
		// 15) lies inside the box placed at (10, 10).
		press(Point(15, 15));
		release(Point(15, 15));
		press(Point(15, 60)); // nothing opened
		release(Point(15, 60));
		EXPECT_EQ(box, destroyer.box);
	}
}

// A box given a window outside that window's tree of frames has its menu
// there; when that window ends it frees the menu. The box makes another,
// with every item added since the last clear, when it is next placed or
// clicked.
TEST_F(OptionBoxTest, ABoxWhoseMenuAnotherWindowFreedShowsItsItemsAgain) {
	struct Case {
		const char *name;
		bool placed_after; // else placed before the window ends, and only clicked
	};
	const Lines expected = { "auto #0", "seven #7", "--", "pictured #8", "pictured nine #9", "late #10" };
	for (const Case &c : { Case{ "placed again", true }, Case{ "clicked", false } }) {
		for (bool option : { true, false }) {
			SCOPED_TRACE(std::string(c.name) + (option ? " option box" : " menu box"));
			// One of the two typed pointers is set in each round; box is the same object seen as
			// its common base.
			Open<OptionBox> *option_box = option ? make<Open<OptionBox>>("o", -1) : nullptr;
			Open<MenuBox> *menu_box = option ? nullptr : make<Open<MenuBox>>("m", -1);
			DropDownButton *box = option ? static_cast<DropDownButton *>(option_box) : menu_box;
			// Asks again at each call, because the menu pointer becomes null and later changes to
			// another menu.
			auto menu_of = [&]() { return option ? option_box->get_menu() : menu_box->get_menu(); };
			fill(box);
			Window *other = make<Window>(root, Window::MODE_NORMAL, Window::SIZE_NORMAL);
			box->set_window(other);
			ASSERT_TRUE(menu_of());
			// The box sits in no frame of this window, yet its menu becomes a child of it and so
			// shares its end.
			EXPECT_EQ(menu_of()->get_parent(), other);
			// Added while a menu exists, so it goes to that menu. It must be recorded as well, or
			// it would be lost when the window frees the menu.
			box->add_item("late");
			if (c.placed_after) {
				// Here the box has no window when its menu is freed, and placing it makes the new
				// menu. In the other branch the box moves to the root while its menu stays with
				// the other window, so the menu vanishes under a placed box.
				box->set_window(nullptr);
				pool_delete(other);
				EXPECT_EQ(menu_of(), nullptr);
				put(box, Rect(10, 10, 80, 0));
			} else {
				put(box, Rect(10, 10, 80, 0));
				pool_delete(other);
				EXPECT_EQ(menu_of(), nullptr);
			}
			if (option) {
				option_box->select(9); // from the record while there is no menu
				EXPECT_EQ(utf8_of(option_box->get_text()), "pictured nine");
			}
			settle();
			click(box);
			PopUpMenu *menu = menu_of();
			ASSERT_TRUE(menu);
			// On both paths the new menu belongs to the window the box is in now, and not to the
			// one that ended.
			EXPECT_EQ(menu->get_parent(), root);
			EXPECT_TRUE(menu->is_visible());
			// Rebuilt from the record in the same order and with the same ids: "late" is still 10.
			EXPECT_EQ(entries(menu), expected);
			menu->hide();
			// The next round puts its box at the same place, so this one has to be gone.
			pool_delete(box);
		}
	}
}
