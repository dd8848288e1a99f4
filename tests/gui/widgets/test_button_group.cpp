/*
 * Checks that a button group keeps one toggle button pressed at a time and announces its choices.
 * The fixture puts three probe buttons into a group, and the buttons and a spy on the group's
 * signal write into one shared log, so a test can check the order of events across both. Clicks go
 * by a button's place in the fixture's array, which may differ from the group's own index once a
 * button has left.
 */
#include <gtest/gtest.h>

#include "gui/widgets/button_group.h"
#include "tests/gui/support/widget_fixture.h"

using namespace GUI;

// Writes the group's announcements into the log; may set the current
// button from inside one.
struct GroupSpy : public SignalTarget {
	Lines *log = nullptr;
	ButtonGroup *group = nullptr;
	// -1 could not mean "off", since set_current(-1) has an effect of its own: it releases the
	// buttons.
	int reenter_with = -2; // -2: leave the group alone

	// Logs before it calls back, so a nested announcement would show as a further "group" line.
	// reenter_with is not reset: a group that accepted the nested call would come back here
	// without end.
	void changed(int p_index) {
		log->push_back("group " + std::to_string(p_index));
		if (reenter_with != -2)
			group->set_current(reenter_with);
	}
};

class ButtonGroupTest : public WidgetTest {
protected:
	ButtonGroup *group = nullptr;
	GroupSpy spy;
	ButtonProbe<BaseButton> *buttons[3] = {};

	void SetUp() override {
		WidgetTest::SetUp();
		group = new ButtonGroup;
		spy.log = &events;
		spy.group = group;
		// Connected before the buttons are added, so the spy hears what the group announces while
		// it fills.
		group->current_button_changed_signal.connect(Method1<int>(&spy, &GroupSpy::changed));
		const char *names[3] = { "a", "b", "c" };
		for (int i = 0; i < 3; i++) {
			buttons[i] = put(button_probe<BaseButton>(names[i]), Rect(10 + 50 * i, 10, 40, 20));
			group->add_button(buttons[i]);
		}
		settle();
	}
	void TearDown() override {
		// The pointer may be null here, as a test that deletes the group itself must clear it.
		delete group;
		WidgetTest::TearDown();
	}

	void click(int p_button) {
		// Ten pixels inside the button: button 2 spans x 110 to 150 and is hit at 120.
		Point at(20 + 50 * p_button, 20);
		press(at);
		release(at);
	}
	std::vector<bool> pressed() const {
		std::vector<bool> result;
		for (ButtonProbe<BaseButton> *button : buttons)
			result.push_back(button && button->is_pressed());
		return result;
	}
};

TEST_F(ButtonGroupTest, TheFirstButtonAddedIsPressedSilently) {
	EXPECT_EQ(pressed(), std::vector<bool>({ true, false, false }));
	EXPECT_EQ(group->get_current(), 0);
	for (ButtonProbe<BaseButton> *button : buttons)
		EXPECT_TRUE(button->is_toggle_mode());
	EXPECT_EQ(events, Lines());
}

TEST_F(ButtonGroupTest, AClickedButtonBecomesTheOnlyPressedOne) {
	click(2);
	// The group speaks between the button's pressed and toggled lines. Button a is released by
	// this click but logs nothing.
	EXPECT_EQ(events, Lines({ "c pressed()", "c pressed", "group 2", "c toggled(1)", "c toggled 1" }));
	EXPECT_EQ(pressed(), std::vector<bool>({ false, false, true }));
	EXPECT_EQ(group->get_current(), 2);
	events.clear();
	click(2); // the current one again: still pressed, announced again
	EXPECT_EQ(events, Lines({ "c pressed()", "c pressed", "group 2", "c toggled(1)", "c toggled 1" }));
	EXPECT_EQ(pressed(), std::vector<bool>({ false, false, true }));
}

TEST_F(ButtonGroupTest, AnAnnouncementCannotSetTheCurrentButtonAgain) {
	spy.reenter_with = 0;
	click(1);
	// A single "group" line: the nested set_current(0) is dropped, not carried out later.
	EXPECT_EQ(events, Lines({ "b pressed()", "b pressed", "group 1", "b toggled(1)", "b toggled 1" }));
	EXPECT_EQ(group->get_current(), 1);
}

TEST_F(ButtonGroupTest, AnIndexOfNoButtonReleasesThemAll) {
	for (int index : { 5, -1 }) {
		SCOPED_TRACE(index);
		group->set_current(1);
		events.clear();
		group->set_current(index);
		// The announcement carries the index as given, while get_current() answers -1 for both.
		EXPECT_EQ(events, Lines({ "group " + std::to_string(index) }));
		EXPECT_EQ(pressed(), std::vector<bool>({ false, false, false }));
		EXPECT_EQ(group->get_current(), -1);
	}
}

TEST_F(ButtonGroupTest, AButtonOutOfToggleModeKeepsItsPlace) {
	group->set_current(1);
	buttons[1]->set_toggle_mode(false);
	group->set_current(2);
	EXPECT_EQ(pressed(), std::vector<bool>({ false, true, true })); // b was skipped
	// The lowest pressed index counts: b and c are both down, so it is 1 until b is released.
	EXPECT_EQ(group->get_current(), 1);
	buttons[1]->set_toggle_mode(true);
	buttons[1]->set_pressed(false);
	EXPECT_EQ(group->get_current(), 2);
}

TEST_F(ButtonGroupTest, RemovingAButtonShiftsTheLaterOnesSilently) {
	group->set_current(1);
	events.clear();
	group->remove(buttons[1]);
	EXPECT_EQ(events, Lines());
	EXPECT_EQ(group->get_current(), -1); // b keeps its state, outside the group
	EXPECT_TRUE(buttons[1]->is_pressed());
	EXPECT_TRUE(buttons[1]->is_toggle_mode());
	click(2);
	// c is still the fixture's button 2 but has moved up to index 1 in the group.
	EXPECT_EQ(events, Lines({ "c pressed()", "c pressed", "group 1", "c toggled(1)", "c toggled 1" }));
	events.clear();
	click(1); // b toggles alone now
	EXPECT_EQ(events, Lines({ "b pressed()", "b pressed", "b toggled(0)", "b toggled 0" }));
}

TEST_F(ButtonGroupTest, ADestroyedButtonLeavesTheGroupAsRemoveWould) {
	for (int gone : { 1, 0 }) { // the middle one, then the pressed one
		SCOPED_TRACE(gone);
		pool_delete(buttons[gone]);
		buttons[gone] = nullptr;
		EXPECT_EQ(events, Lines());
	}
	click(2);
	EXPECT_EQ(events, Lines({ "c pressed()", "c pressed", "group 0", "c toggled(1)", "c toggled 1" }));
	events.clear();
	// Unlike a click, this makes the button itself log nothing.
	group->set_current(0);
	EXPECT_EQ(events, Lines({ "group 0" }));
	EXPECT_EQ(group->get_current(), 0);
}

TEST_F(ButtonGroupTest, AClearedGroupLetsItsButtonsGo) {
	group->set_current(2);
	group->clear();
	EXPECT_EQ(group->get_current(), -1);
	EXPECT_EQ(pressed(), std::vector<bool>({ false, false, true }));
	events.clear();
	click(0);
	EXPECT_EQ(events, Lines({ "a pressed()", "a pressed", "a toggled(1)", "a toggled 1" }));
	group->add_button(buttons[1]);
	EXPECT_TRUE(buttons[1]->is_pressed()); // the first of the group again
}

TEST_F(ButtonGroupTest, ButtonsOutliveTheirGroup) {
	delete group;
	group = nullptr;
	click(1);
	EXPECT_EQ(events, Lines({ "b pressed()", "b pressed", "b toggled(1)", "b toggled 1" }));
	// Neither the click above nor this destruction may reach back into the deleted group.
	pool_delete(buttons[1]);
}
