/*
 * Exercises the popup menu from adding items to handlers that destroy it. Items get ids as they
 * are added; a choice hides the menu, emits the signal with userdata, then the one without, and
 * last calls a method connected to that item. Check items flip first and announce the new state
 * the same way. The listeners and the witness write to one shared log, so comparing a single list
 * checks both what was announced and in which order. Other tests cover lookups, keys, layout, skin
 * changes and windows without services.
 */
#include <gtest/gtest.h>

#include "gui/base/skin.h"
#include "gui/containers/box_container.h"
#include "gui/widgets/popup_menu.h"
#include "os/keyboard.h"
#include "tests/gui/support/menu_fixture.h"
#include "tests/support/report_recorder.h"

using namespace GUI;

// An arbitrary address that is passed through and compared, not read from. DATA_TEXT is the way it
// appears in the log.
static void *const DATA = reinterpret_cast<void *>(0x5);
static const char *const DATA_TEXT = "0x5";

// Methods a menu's method forms connect, writing what they see.
struct MenuWitness : public SignalTarget {
	// Points to the fixture's own event list, so the calls to these methods and the signals appear
	// in one sequence.
	Lines *log = nullptr;
	PopUpMenu *menu = nullptr;

	// Read at the moment of the call, so the log shows whether the menu was already hidden when
	// the method ran.
	std::string menu_state() const { return menu->is_visible() ? "shown" : "hidden"; }
	void method() { log->push_back("method, menu " + menu_state()); }
	void check_method(bool p_checked) { log->push_back("check method " + std::to_string(p_checked) + ", menu " + menu_state()); }
};

class PopUpMenuTest : public MenuTest {
protected:
	PopUpMenu *menu = nullptr;
	MenuWitness witness;

	// The witness needs the menu, so it is filled in after that is made. Each signal has its own
	// listener; the order of entries in the log is thus the order of emission between them.
	void SetUp() override {
		MenuTest::SetUp();
		menu = make<PopUpMenu>(root);
		witness.log = &events;
		witness.menu = menu;
		ears.listen(menu->selected_id_userdata_signal, "selected userdata");
		ears.listen(menu->selected_id_signal, "selected");
		ears.listen(menu->checked_id_userdata_signal, "checked userdata");
		ears.listen(menu->checked_id_signal, "checked");
		ears.listen(menu->pre_show_signal, "pre_show");
		ears.listen(menu->popup_cancel_signal, "cancel");
	}
	// The witness is a member of the fixture and the menu's signals may still lead to it, so its
	// connections are dropped before the base teardown.
	void TearDown() override {
		witness.clear_connections();
		MenuTest::TearDown();
	}

	// The menu opened at (10,10) and laid out.
	void open() {
		menu->popup(Point(10, 10));
		settle();
	}
};

TEST_F(PopUpMenuTest, ItemsTakeTheIdAfterTheLastGiven) {
	// The next id is the last one given plus one, not the largest plus one: after the stated 5
	// come 6 and, past the separator, 7; after the stated 2 come 3 and 4, though 7 is in use.
	menu->add_item("a", DATA);
	menu->add_item("b", 5, nullptr);
	menu->add_item("c", nullptr);
	menu->add_separator();
	menu->add_check_item("d", true, nullptr);
	menu->add_item(-1, "e", 2, nullptr);
	menu->add_item("f", Method(&witness, &MenuWitness::method));
	menu->add_check_item(-1, "g", Method1<bool>(&witness, &MenuWitness::check_method), false);
	EXPECT_EQ(entries(menu), Lines({ "a #0", "b #5", "c #6", "--", "d #7 [x]", "e #2", "f #3", "g #4 [ ]" }));
	EXPECT_EQ(item(menu, 0)->get_userdata(), DATA);
	EXPECT_EQ(menu->get_item_userdata(0), DATA);

	// A filled menu sets its items one pixel apart; clearing takes that setting back.
	EXPECT_EQ(static_cast<BoxContainer *>(item_box(menu))->get_separation(), 1);
	menu->clear();
	EXPECT_EQ(entries(menu), Lines());
	EXPECT_EQ(static_cast<BoxContainer *>(item_box(menu))->get_separation(), -1); // the skin's
	// Clearing also restarts the numbering, so this item is 0 and not 5.
	menu->add_item("h", nullptr);
	EXPECT_EQ(entries(menu), Lines({ "h #0" }));
}

// The id after the largest wraps to the smallest (run under the sanitizer
// build, where an int that overflows ends the test).
TEST_F(PopUpMenuTest, TheIdAfterTheLargestWrapsWithoutOverflow) {
	menu->add_item("max", 2147483647, nullptr);
	menu->add_item("next", nullptr);
	// The check forms are run through the same wrap, both with a stated id and with one that
	// follows.
	menu->add_check_item("last", 2147483647, false, nullptr);
	menu->add_check_item("after", false, nullptr);
	EXPECT_EQ(entries(menu), Lines({ "max #2147483647", "next #-2147483648", "last #2147483647 [ ]", "after #-2147483648 [ ]" }));
}

TEST_F(PopUpMenuTest, EveryFormFillsItsItem) {
	BitmapID icon = painter->create_bitmap(Point(4, 4), MODE_PIXMAP, false);
	// Together these calls go through the forms with and without icon, id, userdata and method.
	// The three without an id follow 11 and become 12, 13 and 14; the last check item follows 20
	// as 21.
	menu->add_item("plain", 10, DATA, KEY_a | KEY_MASK_CTRL, true);
	menu->add_item(icon, "icon", 11, DATA, KEY_b, false);
	menu->add_item(icon, "icon auto", DATA, KEY_c, true);
	menu->add_item(icon, "icon method", Method(&witness, &MenuWitness::method), KEY_d, true);
	menu->add_item("method", Method(&witness, &MenuWitness::method), KEY_e, true);
	menu->add_check_item(icon, "check", 20, false, DATA);
	menu->add_check_item(icon, "check auto", true, DATA);
	struct Case {
		int id;
		BitmapID icon;
		void *userdata;
		int shortcut;
		bool active;
		bool has_check;
	};
	// Items made with a method have null userdata, as that form takes none. The check items were
	// added without a shortcut and so report 0 and inactive.
	const Case cases[] = {
		{ 10, -1, DATA, KEY_a | KEY_MASK_CTRL, true, false },
		{ 11, icon, DATA, KEY_b, false, false },
		{ 12, icon, DATA, KEY_c, true, false },
		{ 13, icon, nullptr, KEY_d, true, false },
		{ 14, -1, nullptr, KEY_e, true, false },
		{ 20, icon, DATA, 0, false, true },
		{ 21, icon, DATA, 0, false, true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.id);
		MenuButton *i = item(menu, c.id);
		ASSERT_TRUE(i);
		EXPECT_EQ(i->get_icon(), c.icon);
		EXPECT_EQ(menu->get_item_icon(c.id), c.icon);
		EXPECT_EQ(i->get_userdata(), c.userdata);
		EXPECT_EQ(i->get_shortcut(), c.shortcut);
		EXPECT_EQ(i->is_shortcut_active(), c.active);
		EXPECT_EQ(i->get_has_check(), c.has_check);
	}
	EXPECT_FALSE(menu->is_item_checked(20));
	EXPECT_TRUE(menu->is_item_checked(21));
	EXPECT_EQ(utf8_of(menu->get_item_text(12)), "icon auto");
}

TEST_F(PopUpMenuTest, LookupsFindTheItemAddedLast) {
	menu->add_item("first", 3, nullptr);
	menu->add_item("second", 3, DATA);
	// A separator added last must not get in the way of a search that favours later items. Both
	// items above have id 3, and the second one is to be found.
	menu->add_separator();
	EXPECT_EQ(utf8_of(menu->get_item_text(3)), "second");
	EXPECT_EQ(menu->get_item_userdata(3), DATA);
	EXPECT_TRUE(menu->has_ID(3));

	skin->set_bitmap(BITMAP_BUTTON_DEFAULT_ICON, 9);
	EXPECT_EQ(menu->get_item_icon(3), 9); // an item without icon shows the default
	// Below, at the start and just past the id in use. An id without an item gives neutral
	// answers: false, empty text, icon -1 and null userdata.
	for (int unknown : { -1, 0, 4 }) {
		SCOPED_TRACE(unknown);
		EXPECT_FALSE(menu->has_ID(unknown));
		EXPECT_FALSE(menu->is_item_checked(unknown));
		EXPECT_EQ(utf8_of(menu->get_item_text(unknown)), "");
		EXPECT_EQ(menu->get_item_icon(unknown), -1);
		EXPECT_EQ(menu->get_item_userdata(unknown), nullptr);
	}
}

TEST_F(PopUpMenuTest, APlainItemHidesTheMenuBeforeAnnouncingItself) {
	menu->add_item("a", 4, DATA);
	// Follows the stated 4, so its id is 5.
	menu->add_item("b", Method(&witness, &MenuWitness::method));
	open();
	EXPECT_TRUE(menu->is_visible());
	click(item(menu, 4));
	EXPECT_EQ(events, Lines({ std::string("selected userdata 4 ") + DATA_TEXT, "selected 4" }));
	EXPECT_FALSE(menu->is_visible());

	events.clear();
	open();
	click(item(menu, 5));
	// The connected method comes after both signals and already sees a hidden menu. This form has
	// no userdata, so the log shows a null pointer.
	EXPECT_EQ(events, Lines({ "selected userdata 5 (nil)", "selected 5", "method, menu hidden" }));
}

TEST_F(PopUpMenuTest, ACheckItemFlipsAndAnnouncesItsNewState) {
	menu->add_check_item("a", 2, false, DATA);
	menu->add_check_item("b", Method1<bool>(&witness, &MenuWitness::check_method), true);
	open();
	click(item(menu, 2));
	// The item was added unchecked, so the state sent along is 1, the one after the flip.
	EXPECT_EQ(events, Lines({ std::string("checked userdata 2 1 ") + DATA_TEXT, "checked 2 1" }));
	EXPECT_TRUE(menu->is_item_checked(2));
	EXPECT_FALSE(menu->is_visible());

	events.clear();
	open();
	click(item(menu, 3));
	// "b" follows id 2 as 3 and starts checked, so the flip sends 0 to both signals and to the
	// method.
	EXPECT_EQ(events, Lines({ "checked userdata 3 0 (nil)", "checked 3 0", "check method 0, menu hidden" }));
	EXPECT_FALSE(menu->is_item_checked(3));
}

TEST_F(PopUpMenuTest, APressOutsideCancelsWithoutAChoice) {
	menu->add_item("a", nullptr);
	open();
	// Well away from the small menu opened at (10, 10). The press closes it and gives a cancel,
	// with no selected signal.
	press(Point(190, 90));
	release(Point(190, 90));
	EXPECT_EQ(events, Lines({ "cancel" }));
	EXPECT_FALSE(menu->is_visible());
}

TEST_F(PopUpMenuTest, TheKeysMoveAmongTheItemsAndChoose) {
	menu->add_item("a", nullptr);
	menu->add_separator();
	menu->add_item("b", nullptr);
	open();
	EXPECT_EQ(menu->get_focused_child(), nullptr); // none after popup
	tap(KEY_TAB);
	EXPECT_EQ(menu->get_focused_child(), item(menu, 0));
	tap(KEY_TAB); // past the separator
	EXPECT_EQ(menu->get_focused_child(), item(menu, 1));
	// From the last item the focus goes round to the first.
	tap(KEY_TAB);
	EXPECT_EQ(menu->get_focused_child(), item(menu, 0));
	tap(KEY_SPACE);
	EXPECT_EQ(events, Lines({ "selected userdata 0 (nil)", "selected 0" }));

	events.clear();
	open();
	// The menu was opened anew and has no focused item. Return leaves it open here, and Escape
	// then closes it with a cancel and no choice.
	tap(KEY_RETURN);
	EXPECT_TRUE(menu->is_visible());
	tap(KEY_ESCAPE);
	EXPECT_EQ(events, Lines({ "cancel" }));
	EXPECT_FALSE(menu->is_visible());
}

TEST_F(PopUpMenuTest, PopupAnnouncesItselfEvenWhenShownAndLeavesNoFocus) {
	menu->add_item("a", nullptr);
	menu->popup();
	EXPECT_EQ(events, Lines({ "pre_show" }));
	EXPECT_TRUE(menu->is_visible());
	tap(KEY_TAB);
	ASSERT_EQ(menu->get_focused_child(), item(menu, 0));
	events.clear();
	// The menu is still shown and its item has the focus. This second call must announce itself
	// again, move the menu and take the focus away.
	menu->popup(Point(30, 40));
	EXPECT_EQ(events, Lines({ "pre_show" }));
	EXPECT_EQ(menu->get_pos(), Point(30, 40));
	EXPECT_EQ(menu->get_focused_child(), nullptr);
}

TEST_F(PopUpMenuTest, ItemsStackAtTheWidestWidthInsideTheMenuBackground) {
	menu->add_item("a", nullptr);
	menu->add_item("longer", nullptr);
	menu->add_separator();
	menu->add_item("b", nullptr);
	open();
	MenuButton *a = item(menu, 0);
	MenuButton *longer = item(menu, 1);
	MenuButton *b = item(menu, 2);
	Rect ra = place(a), rl = place(longer), rb = place(b);
	// The narrower items are stretched to the width of "longer", which itself gets exactly its
	// minimum size.
	EXPECT_EQ(ra.size.x, rl.size.x);
	EXPECT_EQ(rb.size.x, rl.size.x);
	EXPECT_EQ(rl.size, longer->get_minimum_size());
	EXPECT_EQ(rl.pos.y, ra.pos.y + ra.size.y + 1); // one pixel apart
	EXPECT_EQ(ra.pos.x, rb.pos.x);

	Point menu_margins = painter->get_stylebox_min_size(skin->get_stylebox(SB_POPUP_MENU_BG));
	Point item_margins = painter->get_stylebox_min_size(skin->get_stylebox(SB_CONTAINER));
	// Two style boxes surround the items, the menu background and the container inside it, and
	// both add their margins. With items 50 wide and margins of 4 and 6, the menu would be 60
	// wide.
	EXPECT_EQ(menu->get_size().x, rl.size.x + menu_margins.x + item_margins.x);
	// The same two layers seen from the corner: the first item starts at the menu's position moved
	// by both offsets.
	EXPECT_EQ(menu->get_global_pos() + painter->get_stylebox_offset(skin->get_stylebox(SB_POPUP_MENU_BG)) +
					painter->get_stylebox_offset(skin->get_stylebox(SB_CONTAINER)),
			ra.pos);
}

TEST_F(PopUpMenuTest, TheBackgroundIsACopyTakenAgainOnSkinChanges) {
	skin->set_stylebox(SB_POPUP_MENU_BG, StyleBox(1, Color(7, 7, 7), Color(1, 1, 1), Color(1, 1, 1), false));
	// Made after the style is set, so the copy it takes holds (7,7,7).
	PopUpMenu *copied = make<PopUpMenu>(root);
	copied->add_item("a", nullptr);
	copied->popup(Point(10, 10));
	root->check_for_updates();
	EXPECT_FALSE(fills_of(painter->texts(), "(7,7,7)").empty());

	skin->set_stylebox(SB_POPUP_MENU_BG, StyleBox(1, Color(8, 8, 8), Color(1, 1, 1), Color(1, 1, 1), false));
	// Forgets the earlier drawing, so that the checks see just the redraw that follows.
	painter->calls.clear();
	copied->redraw_all();
	// The skin already holds (8,8,8), but the menu goes on drawing its copy until skin_changed()
	// takes a new one.
	EXPECT_FALSE(fills_of(painter->texts(), "(7,7,7)").empty());
	EXPECT_TRUE(fills_of(painter->texts(), "(8,8,8)").empty());
	copied->skin_changed();
	painter->calls.clear();
	copied->redraw_all();
	EXPECT_FALSE(fills_of(painter->texts(), "(8,8,8)").empty());
}

TEST_F(PopUpMenuTest, AMenuWithoutSkinOrRootStillWorks) {
	// Under a root without skin the menu keeps the plain popup background.
	Window *bare = pool_new(Window(painter, timer, nullptr));
	bare->set_root_frame(make<FixedContainer>());
	PopUpMenu *plain = make<PopUpMenu>(bare);
	plain->add_item("a", nullptr);
	plain->popup(Point(5, 5));
	bare->check_for_updates();
	EXPECT_EQ(painter->calls_to("draw_fill_rect").size(), 0u); // nothing of a skin to draw
	EXPECT_TRUE(plain->is_visible());
	pool_delete(bare);

	// Under a window without root every service is reported missing.
	ReportRecorder recorder;
	Window *orphan = pool_new(Window(nullptr, Window::MODE_NORMAL, Window::SIZE_NORMAL));
	PopUpMenu *lost = make<PopUpMenu>(orphan);
	Lines reports = gui_messages(recorder);
	// Without this the loop below would pass over an empty list and prove nothing.
	ASSERT_FALSE(reports.empty());
	for (const std::string &report : reports)
		EXPECT_EQ(report, "No root");
	// Adding, opening, looking up and clearing must work with no painter or skin to ask. The
	// reports were collected before these calls, so the loop above judges those from making the
	// window and the menu.
	lost->add_item("a", 1, nullptr);
	lost->popup(Point(5, 5));
	EXPECT_TRUE(lost->has_ID(1));
	lost->clear();
	pool_delete(orphan);
}

TEST_F(PopUpMenuTest, APreShowHandlerMayRefillTheMenu) {
	struct Refill : public SignalTarget {
		PopUpMenu *menu = nullptr;
		int round = 0;
		// Runs inside popup() before the menu is shown, so "stale" is gone by then. The texts tell
		// the rounds apart: the first gives "10", the second "20" and "21", with ids starting at 0
		// each time.
		void refill() {
			menu->clear();
			round++;
			for (int i = 0; i < round; i++)
				menu->add_item(String::num(round * 10 + i), nullptr);
		}
	} refill;
	refill.menu = menu;
	menu->add_item("stale", nullptr);
	menu->pre_show_signal.connect(Method(&refill, &Refill::refill));
	open();
	EXPECT_EQ(entries(menu), Lines({ "10 #0" }));
	click(item(menu, 0));
	open();
	EXPECT_EQ(entries(menu), Lines({ "20 #0", "21 #1" }));
	events.clear();
	click(item(menu, 1));
	EXPECT_EQ(events, Lines({ "selected userdata 1 (nil)", "selected 1" }));
	// The menu outlives this local handler, so the connection is dropped before the handler goes
	// out of scope.
	refill.clear_connections();
}

TEST_F(PopUpMenuTest, AChoiceHandlerMayClearOrDestroyTheMenu) {
	struct Spoiler : public SignalTarget {
		PopUpMenu *menu = nullptr;
		bool destroy = false;
		// Connected to the signal with userdata, which is emitted before the plain one, so the
		// menu is emptied or freed halfway through announcing the choice.
		void spoil(int p_id, void *p_userdata) {
			if (destroy)
				pool_delete(menu);
			else
				menu->clear();
		}
	};
	for (bool destroy : { false, true }) {
		SCOPED_TRACE(destroy);
		PopUpMenu *victim = make<PopUpMenu>(root);
		ears.listen(victim->selected_id_signal, "victim selected");
		// Declared inside the loop, so each round has its own handler; the victim it is connected
		// to is gone by the end of the round in both cases.
		Spoiler spoiler;
		spoiler.menu = victim;
		spoiler.destroy = destroy;
		victim->selected_id_userdata_signal.connect(Method2<int, void *>(&spoiler, &Spoiler::spoil));
		victim->add_item("a", nullptr);
		victim->popup(Point(10, 10));
		settle();
		ReportRecorder recorder;
		click(item(victim, 0));
		// A cleared menu still announces the ID; a destroyed one has no signal left.
		EXPECT_EQ(events, destroy ? Lines() : Lines({ "victim selected 0" }));
		events.clear();
		if (!destroy) {
			EXPECT_EQ(entries(victim), Lines());
			// A cleared menu still exists and is freed here; in the other round the handler has
			// already done so.
			pool_delete(victim);
		}
		move(Point(20, 20)); // the root has the events again
	}
}

TEST_F(PopUpMenuTest, APreShowHandlerMayDestroyTheMenu) {
	struct Destroyer : public SignalTarget {
		PopUpMenu *menu = nullptr;
		// The menu is freed from within its own popup(), which therefore must not go on to show or
		// place it once the signal returns.
		void destroy() { pool_delete(menu); }
	};
	// Both forms of popup() emit pre_show, so each has to cope with the menu ending at that point.
	for (bool at_a_place : { false, true }) {
		SCOPED_TRACE(at_a_place);
		PopUpMenu *victim = make<PopUpMenu>(root);
		victim->add_item("a", nullptr);
		Destroyer destroyer;
		destroyer.menu = victim;
		victim->pre_show_signal.connect(Method(&destroyer, &Destroyer::destroy));
		ReportRecorder recorder;
		if (at_a_place)
			victim->popup(Point(10, 10));
		else
			victim->popup();
		press(Point(50, 50)); // nothing left open
		release(Point(50, 50));
	}
}
