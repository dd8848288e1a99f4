#include <gtest/gtest.h>

#include "gui/base/skin.h"
#include "gui/bundles/tab_box.h"
#include "gui/containers/tab_box_container.h"
#include "gui/widgets/tab_bar.h"
#include "os/keyboard.h"
#include "tests/gui/support/signal_ears.h"
#include "tests/gui/support/widget_fixture.h"
#include "tests/support/report_recorder.h"

using namespace GUI;

class TabBoxTest : public WidgetTest {
protected:
	SignalEars ears;
	TabBox *tabs = nullptr;
	StackContainer *stack = nullptr;
	Lines names;
	std::vector<Frame *> pages;

	void SetUp() override {
		WidgetTest::SetUp();
		ears.log = &events;
		tabs = put(make<TabBox>(), Rect(0, 0, 200, 100));
		ears.listen(tabs->get_tabs()->pre_tab_changed_signal, "pre");
		ears.listen(tabs->get_tabs()->tab_changed_signal, "changed");
	}
	void TearDown() override {
		ears.clear();
		WidgetTest::TearDown();
	}

	Frame *add(const std::string &p_name, bool p_front = false) {
		Frame *page = make<Widget>();
		tabs->add_frame(p_name.c_str(), page, p_front);
		if (!stack) {
			stack = static_cast<StackContainer *>(page->get_parent());
			ears.listen(stack->child_raised_signal, "raised");
		}
		if (p_front) {
			names.insert(names.begin(), p_name);
			pages.insert(pages.begin(), page);
		} else {
			names.push_back(p_name);
			pages.push_back(page);
		}
		return page;
	}
	// The names of the pages shown, in tab order.
	Lines shown() const {
		Lines result;
		for (size_t i = 0; i < pages.size(); i++) {
			if (pages[i]->is_visible())
				result.push_back(names[i]);
		}
		return result;
	}
	// The tab headers' texts as the bar draws them, in order.
	Lines tab_texts() {
		Lines result;
		for (const std::string &text : texts_of(drawn(tabs->get_tabs(), Point(200, 30)))) {
			size_t from = text.find(' ') + 1;
			result.push_back(text.substr(from, text.rfind(' ') - from));
		}
		return result;
	}
};

TEST_F(TabBoxTest, RaiseGoesThroughTheTabBarOnlyForAnotherTab) {
	add("a");
	add("b");
	add("c");
	EXPECT_EQ(shown(), Lines({ "a" }));
	EXPECT_EQ(tabs->get_tabs()->get_tab_count(), 3);

	tabs->raise(2);
	// The bar's announcement raises the page, and the box raises it again.
	EXPECT_EQ(events, Lines({ "pre 0", "raised 2", "changed 2", "raised 2" }));
	EXPECT_EQ(shown(), Lines({ "c" }));
	events.clear();
	tabs->raise(2);
	EXPECT_EQ(events, Lines({ "raised 2" }));
	EXPECT_EQ(shown(), Lines({ "c" }));
	EXPECT_EQ(tabs->get_tabs()->get_selected_tab(), 2);

	events.clear();
	tabs->raise_frame(pages[1]);
	EXPECT_EQ(events, Lines({ "raised 1" }));
	EXPECT_EQ(shown(), Lines({ "b" }));
	EXPECT_EQ(tabs->get_tabs()->get_selected_tab(), 2);
}

TEST_F(TabBoxTest, ChoosingATabOnTheBarRaisesItsPage) {
	add("a");
	add("b");
	root->check_for_updates(); // the bar knows where its tabs are
	tabs->get_tabs()->get_focus();
	tap(KEY_RIGHT);
	EXPECT_EQ(events, Lines({ "pre 0", "raised 1", "changed 1" }));
	EXPECT_EQ(shown(), Lines({ "b" }));
}

TEST_F(TabBoxTest, APageAddedInFrontHidesTheOthersAndTakesTheFirstTab) {
	add("a");
	add("b");
	tabs->raise(1);
	add("front", true);
	EXPECT_EQ(shown(), Lines({ "front" }));
	EXPECT_EQ(tab_texts(), Lines({ "front", "a", "b" }));
	EXPECT_EQ(tabs->get_tabs()->get_selected_tab(), 1); // a number: the bar's tab 1 is now "a"
	events.clear();
	tabs->raise(2);
	EXPECT_EQ(shown(), Lines({ "b" }));
}

TEST_F(TabBoxTest, APageTheStackRefusesGetsNoTab) {
	add("a");
	ReportRecorder recorder;
	tabs->add_frame("none", nullptr);
	EXPECT_EQ(recorder.messages(), Lines({ "Condition ' !p_frame ' failed. returned: nullptr" }));
	recorder.clear();
	Widget *held = make<Widget>();
	box->add_frame(held, Point(), Point(10, 10));
	tabs->add_frame("held", held);
	EXPECT_EQ(gui_messages(recorder), Lines({ "Child already has a parent!" }));
	EXPECT_EQ(tabs->get_tabs()->get_tab_count(), 1);
	EXPECT_EQ(held->get_parent(), box);
}

TEST_F(TabBoxTest, ThePagesAreFramedAndSpacedByTheSkin) {
	add("a");
	EXPECT_EQ(&stack->stylebox(SB_CONTAINER), &skin->get_stylebox(SB_TABBOX));
	EXPECT_EQ(&stack->stylebox(SB_POPUP_BG), &skin->get_stylebox(SB_POPUP_BG));
	EXPECT_EQ(tabs->get_separation(), skin->get_constant(C_TABBOX_SEPARATION));

	skin->set_constant(C_TABBOX_SEPARATION, 7);
	Probe<Widget> *page = probe<Widget>("page");
	tabs->add_frame("b", page);
	events.clear();
	tabs->skin_changed();
	EXPECT_EQ(tabs->get_separation(), 7);
	EXPECT_EQ(events, Lines({ "page skin_changed" })); // passed on to the pages

	TabBox *late = make<TabBox>();
	late->add_frame("a", make<Widget>());
	put(late, Rect(0, 0, 50, 50));
	EXPECT_EQ(late->get_separation(), 7);
}

TEST_F(TabBoxTest, ADeletedPageTakesItsTabWithIt) {
	struct Case {
		int current; // the tab chosen before the delete
		int deleted;
		Lines tabs_left;
		int current_after;
		Lines shown_after;
	};
	const Case cases[] = {
		{ 0, 1, { "a", "c" }, 0, { "a" } }, // a tab after the current one
		{ 2, 0, { "b", "c" }, 1, { "c" } }, // a tab before it: the index follows its tab
		{ 1, 1, { "a", "c" }, 1, { "c" } }, // the current one: the next is shown
		{ 2, 2, { "a", "b" }, 1, { "b" } }, // the current one and the last: the one before it
	};
	for (const Case &c : cases) {
		SCOPED_TRACE("current " + std::to_string(c.current) + ", deleted " + std::to_string(c.deleted));
		tabs = put(make<TabBox>(), Rect(0, 0, 200, 100));
		stack = nullptr;
		pages.clear();
		names.clear();
		ears.listen(tabs->get_tabs()->pre_tab_changed_signal, "pre");
		ears.listen(tabs->get_tabs()->tab_changed_signal, "changed");
		add("a");
		add("b");
		add("c");
		tabs->raise(c.current);
		events.clear();

		ReportRecorder recorder;
		pool_delete(pages[c.deleted]);
		pages.erase(pages.begin() + c.deleted);
		names.erase(names.begin() + c.deleted);
		EXPECT_EQ(recorder.count(), 0u);
		EXPECT_EQ(tabs->get_tabs()->get_tab_count(), 2);
		EXPECT_EQ(tab_texts(), c.tabs_left);
		EXPECT_EQ(tabs->get_tabs()->get_selected_tab(), c.current_after);
		EXPECT_EQ(shown(), c.shown_after);
		for (const std::string &event : events)
			EXPECT_EQ(event.rfind("raised ", 0), 0u) << event; // no word from the tab bar

		// Each tab left still shows its own page.
		for (int i = 0; i < 2; i++) {
			tabs->raise(i);
			EXPECT_EQ(shown(), Lines({ names[i] }));
		}
		pool_delete(tabs);
	}
}

TEST_F(TabBoxTest, TheLastPageDeletedLeavesNoTab) {
	add("a");
	pool_delete(pages[0]);
	pages.clear();
	names.clear();
	EXPECT_EQ(tabs->get_tabs()->get_tab_count(), 0);
	EXPECT_EQ(tabs->get_tabs()->get_selected_tab(), 0);
	add("b");
	EXPECT_EQ(tab_texts(), Lines({ "b" }));
	EXPECT_EQ(shown(), Lines({ "b" }));
}

// A handler of the bar's announcement may free the whole box (a script's
// "close this panel" on a tab): raise stops there, touching nothing of it.
TEST_F(TabBoxTest, RaiseStopsWhenATabHandlerFreesTheBox) {
	struct Closer : SignalTarget {
		TabBox *box = nullptr;
		void tab_changed(int) {
			TabBox *gone = box;
			box = nullptr;
			if (gone)
				pool_delete(gone);
		}
	} closer;
	add("a");
	add("b");
	closer.box = tabs;
	tabs->get_tabs()->tab_changed_signal.connect(Method1<int>(&closer, &Closer::tab_changed));
	tabs->raise(1);
	EXPECT_EQ(closer.box, nullptr);
	// The page was raised once, by the bar's announcement, before the box went.
	EXPECT_EQ(events, Lines({ "pre 0", "raised 1", "changed 1" }));
}
