#include <gtest/gtest.h>

#include "gui/base/painter.h"
#include "gui/widgets/icon.h"
#include "gui/widgets/tab_bar.h"
#include "tests/gui/support/text_fixture.h"

using namespace GUI;

// The default skin's tab bar: a left box 5 wide, a right box of nothing, a
// raised box with margins of 4 (8 x 8 at least) and a plain one with
// margins of 3 (6 x 6). With 8-pixel glyphs 16 high, a bar with a current
// "ab" and a plain "cd" is 5 + (16 + 8) + (16 + 6) = 51 wide and 8 + 16 =
// 24 high.

struct TabSpy : public SignalTarget {
	Lines *log = nullptr;
	void pre(int p_index) { log->push_back("pre " + std::to_string(p_index)); }
	void changed(int p_index) { log->push_back("changed " + std::to_string(p_index)); }
};

class TabBarTest : public TextWidgetTest {
protected:
	TabSpy spy;

	void SetUp() override {
		TextWidgetTest::SetUp();
		spy.log = &events;
	}

	// A focused bar at (0,0), 200 x 30, with these tabs, drawn once.
	TabBar *bar(std::initializer_list<const char *> p_tabs) {
		TabBar *tabs = make<TabBar>();
		for (const char *text : p_tabs)
			tabs->add_tab(text);
		tabs->pre_tab_changed_signal.connect(Method1<int>(&spy, &TabSpy::pre));
		tabs->tab_changed_signal.connect(Method1<int>(&spy, &TabSpy::changed));
		put(tabs, Rect(0, 0, 200, 30));
		root->set_focus(tabs);
		settle();
		return tabs;
	}
	void click(int p_x) {
		press(Point(p_x, 20));
		release(Point(p_x, 20));
	}
};

TEST_F(TabBarTest, SelectingATabIsAnnouncedBeforeAndAfter) {
	TabBar *tabs = bar({ "a", "b", "c" });
	tabs->select_tab(0);
	EXPECT_EQ(events, Lines());
	tabs->select_tab(2);
	EXPECT_EQ(events, Lines({ "pre 0", "changed 2" }));
	EXPECT_EQ(tabs->get_selected_tab(), 2);
	events.clear();
	tabs->set_tab(1); // silently
	EXPECT_EQ(tabs->get_selected_tab(), 1);
	tabs->select_tab(7); // any number is taken
	EXPECT_EQ(events, Lines({ "pre 1", "changed 7" }));
	EXPECT_EQ(tabs->get_tab_count(), 3);
	EXPECT_EQ(utf8_of(tabs->get_type()), "TabBar");
}

TEST_F(TabBarTest, TabsAreDrawnOnTheBottomEdgeInTheirOrder) {
	TabBar *tabs = bar({ "ab", "cd" });
	tabs->add_tab("ef", true); // first; the current index stays 0 and names it
	EXPECT_EQ(tabs->get_selected_tab(), 0);
	Lines calls = drawn(tabs, Point(200, 30));
	// The raised tab is 24 high and stands at 30 - 24; its text sits inside
	// its margin of 4. The plain ones are 22 high with margins of 3.
	EXPECT_EQ(texts_of(calls), Lines({ "(9,23) ef (0,0,0)", "(32,24) ab (0,0,0)", "(54,24) cd (0,0,0)" }));
	EXPECT_EQ(fills_of(calls, "(255,50,50)").empty(), false); // the focus box, around the current tab

	skin->set_constant(C_TABBAR_TAB_SEPARATOR, 3);
	skin->set_constant(C_TABBAR_CENTERED, 1);
	tabs->set_tab(1);
	calls = drawn(tabs, Point(200, 30));
	// 22 + 24 + 22 + 2 x 3 of tabs, centred in 200: from 63.
	EXPECT_EQ(texts_of(calls), Lines({ "(66,24) ef (0,0,0)", "(92,23) ab (0,0,0)", "(118,24) cd (0,0,0)" }));
	root->set_focus(nullptr);
	EXPECT_EQ(fills_of(drawn(tabs, Point(200, 30)), "(255,50,50)"), Lines());
}

TEST_F(TabBarTest, ItMeasuresItsVisibleTabs) {
	TabBar *tabs = bar({});
	EXPECT_EQ(tabs->get_minimum_size(), Point(5, 0)); // no tab, no height
	tabs->add_tab("ab");
	tabs->add_tab("cd");
	EXPECT_EQ(tabs->get_minimum_size(), Point(51, 24));
	tabs->add_tab("ef");
	tabs->set_tab_visible(1, false);
	EXPECT_EQ(tabs->get_minimum_size(), Point(51, 24)); // "ef" instead of "cd"
	EXPECT_FALSE(tabs->is_tab_visible(1));
	EXPECT_TRUE(tabs->is_tab_visible(2));
	tabs->set_tab_visible(0, false);
	tabs->set_tab_visible(2, false);
	EXPECT_EQ(tabs->get_minimum_size(), Point(5, 24)); // tabs, though hidden, keep the height
	skin->set_constant(C_TABBAR_TAB_SEPARATOR, 3);
	tabs->set_tab_visible(0, true);
	tabs->set_tab_visible(2, true);
	EXPECT_EQ(tabs->get_minimum_size(), Point(54, 24)); // one separator between the two shown
}

TEST_F(TabBarTest, HiddenTabsTakeNoRoomAndCannotBeClicked) {
	TabBar *tabs = bar({ "ab", "cd", "ef" });
	click(35); // in "cd", drawn at 29
	EXPECT_EQ(events, Lines({ "pre 0", "changed 1" }));
	tabs->set_tab(0);
	tabs->set_tab_visible(1, false);
	settle();
	EXPECT_EQ(texts_of(drawn(tabs, Point(200, 30))), Lines({ "(9,23) ab (0,0,0)", "(32,24) ef (0,0,0)" }));
	settle();
	click(35); // "ef" is there now; the hidden "cd" still remembers 29
	EXPECT_EQ(events, Lines({ "pre 0", "changed 2" }));
	events.clear();
	click(60); // past the last tab
	click(2); // on the left box
	EXPECT_EQ(events, Lines());
	EXPECT_EQ(tabs->get_tab_count(), 3);
}

TEST_F(TabBarTest, AClickBeforeTheFirstDrawSelectsNothing) {
	TabBar *tabs = make<TabBar>();
	tabs->add_tab("ab");
	tabs->add_tab("cd");
	tabs->set_tab(1);
	tabs->tab_changed_signal.connect(Method1<int>(&spy, &TabSpy::changed));
	box->add_frame(tabs, Point(), Point(200, 30));
	tabs->mouse_button(Point(6, 20), BUTTON_LEFT, true, 0);
	EXPECT_EQ(events, Lines());
	root->check_for_updates(); // drawn
	tabs->add_tab("ef"); // not drawn yet
	tabs->mouse_button(Point(60, 20), BUTTON_LEFT, true, 0);
	EXPECT_EQ(events, Lines());
	tabs->mouse_button(Point(6, 20), BUTTON_RIGHT, false, 0); // releases are ignored
	EXPECT_EQ(events, Lines());
	tabs->mouse_button(Point(6, 20), BUTTON_RIGHT, true, 0); // any button
	EXPECT_EQ(events, Lines({ "changed 0" }));
}

TEST_F(TabBarTest, TheArrowKeysSkipHiddenTabs) {
	TabBar *tabs = bar({ "a", "b", "c" });
	tabs->set_tab_visible(1, false);
	struct Step {
		int code;
		int selected;
		Lines events;
	};
	const Step steps[] = {
		{ KEY_RIGHT, 2, { "pre 0", "changed 2" } },
		{ KEY_RIGHT, 2, {} }, // used, though nothing changed
		{ KEY_LEFT, 0, { "pre 2", "changed 0" } },
		{ KEY_LEFT, 0, {} },
		{ KEY_DOWN, 0, { "unhandled 187" } },
	};
	for (const Step &step : steps) {
		SCOPED_TRACE(step.code);
		events.clear();
		hit(stroke(step.code));
		EXPECT_EQ(tabs->get_selected_tab(), step.selected);
		EXPECT_EQ(events, step.events);
	}
	// From an index without a tab, the nearest visible tab on that side.
	tabs->set_tab(9);
	hit(stroke(KEY_LEFT));
	EXPECT_EQ(tabs->get_selected_tab(), 2);
	tabs->set_tab(-4);
	hit(stroke(KEY_RIGHT));
	EXPECT_EQ(tabs->get_selected_tab(), 0);
}

TEST_F(TabBarTest, IndicesWithoutATabAreReported) {
	ReportRecorder recorder;
	TabBar *tabs = bar({ "a", "b", "c" });
	EXPECT_FALSE(tabs->is_tab_visible(7));
	tabs->set_tab_visible(-1, false);
	tabs->set_tab_visible(3, false);
	EXPECT_EQ(gui_messages(recorder), Lines({ "INVALID TAB", "INVALID TAB", "INVALID TAB" }));
	EXPECT_TRUE(tabs->is_tab_visible(2));
}

TEST_F(TabBarTest, AnIconShowsItsBitmapOrTheSkinsCentred) {
	BitmapID picture = painter->create_bitmap(Point(10, 6), MODE_PIXMAP, false);
	BitmapID fallback = painter->create_bitmap(Point(4, 4), MODE_PIXMAP, false);
	struct Case {
		const char *what;
		BitmapID bitmap;
		BitmapID skin_default;
		Point size;
		Lines drawn;
	};
	const Case cases[] = {
		{ "its own", picture, fallback, Point(10, 6), { std::to_string(picture) + " (10,7) (255,255,255)" } },
		{ "the skin's", -1, fallback, Point(4, 4), { std::to_string(fallback) + " (13,8) (255,255,255)" } },
		{ "neither", -1, -1, Point(0, 0), {} },
		{ "below -1", -5, -1, Point(0, 0), {} },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		skin->set_bitmap(BITMAP_ICON_DEFAULT, c.skin_default);
		Icon *icon = put(make<Icon>(c.bitmap), Rect());
		EXPECT_EQ(icon->get_minimum_size(), c.size);
		drawn(icon, Point(30, 20));
		EXPECT_EQ(painter->calls_to("draw_bitmap"), c.drawn);
		EXPECT_EQ(icon->get_bitmap(), c.bitmap);
		EXPECT_EQ(utf8_of(icon->get_type()), "Icon");
		pool_delete(icon);
	}
	Icon *icon = put(make<Icon>(-1), Rect());
	settle();
	icon->set_bitmap(picture);
	EXPECT_EQ(dirty_rects(), Lines({ "(0,0,200,100)" })); // a new layout: all again
	EXPECT_EQ(icon->get_size_cache(), Point(10, 6));
}
