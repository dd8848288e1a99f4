/*
 * Plays short series of pointer and key steps on a button and compares the hooks and signals
 * heard, the look and the areas to redraw. run() sends the steps through the root frame, so a key
 * reaches whichever button has the focus, and a press happens where the pointer was last moved.
 * The tables show the rules: a click needs a press and then a release on the button, or a space
 * release; the hook runs before its signal, and pressed comes before toggled. Mouse and keyboard
 * share one press, so either can finish what the other began.
 */
#include <gtest/gtest.h>

#include "os/keyboard.h"
#include "tests/gui/support/widget_fixture.h"
#include "tests/support/test_text.h"

using namespace GUI;

// What a user does, one step at a time.
enum Step {
	IN, // the pointer onto the button
	OUT, // off it
	PRESS, // the left button
	RELEASE,
	SPACE_DOWN,
	SPACE_UP,
};

class BaseButtonTest : public WidgetTest {
protected:
	// The default button covers (10,10) to (50,30): the first point is on it, the second is off it
	// but still within the root.
	const Point inside = Point(20, 20);
	const Point outside = Point(150, 80);

	ButtonProbe<BaseButton> *button(const std::string &p_name, const Rect &p_rect = Rect(10, 10, 40, 20)) {
		return put(button_probe<BaseButton>(p_name), p_rect);
	}

	// PRESS and RELEASE act here. It lasts from one run() to the next within a test.
	Point at = outside; // where the pointer is
	void run(const std::vector<Step> &p_steps);
};

// Sends the steps in order. IN and OUT also store the new place in `at`, which the mouse button
// steps after them use.
void BaseButtonTest::run(const std::vector<Step> &p_steps) {
	for (Step step : p_steps) {
		switch (step) {
			case IN:
				move(at = inside);
				break;
			case OUT:
				move(at = outside);
				break;
			case PRESS:
				press(at);
				break;
			case RELEASE:
				release(at);
				break;
			case SPACE_DOWN:
				root->key(' ', KEY_SPACE, true, false, 0);
				break;
			case SPACE_UP:
				root->key(' ', KEY_SPACE, false, false, 0);
				break;
		}
	}
}

TEST_F(BaseButtonTest, AClickIsAPressAndAReleaseOnTheButton) {
	struct Case {
		const char *what;
		bool toggle;
		std::vector<Step> steps;
		Lines heard;
		int mode;
	};
	const Case cases[] = {
		{ "click", false, { IN, PRESS, RELEASE }, { "b hover 1", "b pressed()", "b pressed" }, BaseButton::DRAW_HOVER },
		{ "released outside", false, { IN, PRESS, OUT, RELEASE }, { "b hover 1", "b hover 0" }, BaseButton::DRAW_NORMAL },
		{ "back before the release", false, { IN, PRESS, OUT, IN, RELEASE },
				{ "b hover 1", "b hover 0", "b hover 1", "b pressed()", "b pressed" }, BaseButton::DRAW_HOVER },
		{ "released with no press", false, { IN, RELEASE }, { "b hover 1" }, BaseButton::DRAW_HOVER },
		{ "two toggles", true, { IN, PRESS, RELEASE, PRESS, RELEASE },
				{ "b hover 1", "b pressed()", "b pressed", "b toggled(1)", "b toggled 1", "b pressed()", "b pressed",
						"b toggled(0)", "b toggled 0" },
				BaseButton::DRAW_HOVER },
		{ "toggle released outside", true, { IN, PRESS, OUT, RELEASE }, { "b hover 1", "b hover 0" }, BaseButton::DRAW_NORMAL },
		{ "toggled on, then left", true, { IN, PRESS, RELEASE, OUT },
				{ "b hover 1", "b pressed()", "b pressed", "b toggled(1)", "b toggled 1", "b hover 0" }, BaseButton::DRAW_PRESSED },
		{ "space", false, { SPACE_DOWN, SPACE_UP }, { "b pressed()", "b pressed" }, BaseButton::DRAW_NORMAL },
		// The pointer's place does not matter to the keyboard.
		{ "space while the mouse drags off", false, { IN, PRESS, OUT, SPACE_UP }, { "b hover 1", "b hover 0", "b pressed()", "b pressed" },
				BaseButton::DRAW_NORMAL },
		{ "space up alone", false, { SPACE_UP }, {}, BaseButton::DRAW_NORMAL },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		ButtonProbe<BaseButton> *b = button("b");
		b->set_toggle_mode(c.toggle);
		// The space rows need the focus, since the root passes keys to the focused frame.
		b->get_focus();
		settle();
		run(c.steps);
		EXPECT_EQ(events, c.heard);
		EXPECT_EQ(b->get_draw_mode(), c.mode);
		// This takes the root's pointer off the button but leaves `at` as it was, so a row that
		// uses the mouse has to begin with IN or OUT.
		move(outside);
		pool_delete(b);
	}
}

// While the button is held under the pointer it shows the state that a release would bring: one
// that is off looks pressed, one that is on looks normal. Dragging off shows the present state
// again, as a release there would change nothing.
TEST_F(BaseButtonTest, TheLookFollowsThePressAndThePointer) {
	struct Case {
		const char *what;
		bool toggled_on;
		std::vector<Step> steps;
		int mode;
	};
	const Case cases[] = {
		{ "idle", false, {}, BaseButton::DRAW_NORMAL },
		{ "under the pointer", false, { IN }, BaseButton::DRAW_HOVER },
		{ "held", false, { IN, PRESS }, BaseButton::DRAW_PRESSED },
		{ "held, dragged off", false, { IN, PRESS, OUT }, BaseButton::DRAW_NORMAL },
		{ "on", true, {}, BaseButton::DRAW_PRESSED },
		{ "on, under the pointer", true, { IN }, BaseButton::DRAW_PRESSED },
		{ "on, held", true, { IN, PRESS }, BaseButton::DRAW_NORMAL },
		{ "on, held, dragged off", true, { IN, PRESS, OUT }, BaseButton::DRAW_PRESSED },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		ButtonProbe<BaseButton> *b = button("b");
		b->set_toggle_mode(true);
		b->set_pressed(c.toggled_on);
		run(c.steps);
		EXPECT_EQ(b->get_draw_mode(), c.mode);
		// Disabled wins over every other look, also in the middle of a press.
		b->set_disabled(true);
		EXPECT_EQ(b->get_draw_mode(), BaseButton::DRAW_DISABLED);
		// Some rows end with the left button held. Letting go outside, before the button is
		// destroyed, gives the next row a fresh press.
		release(outside);
		move(outside);
		pool_delete(b);
	}
}

// The look stays at hover while another mouse button is down, and nothing is redrawn. Return is
// refused, so key() gives false for both its press and its release.
TEST_F(BaseButtonTest, OtherButtonsAndKeysChangeNothing) {
	ButtonProbe<BaseButton> *b = button("b");
	move(inside);
	b->get_focus();
	settle();
	for (int other : { BUTTON_MIDDLE, BUTTON_RIGHT, BUTTON_WHEEL_UP, BUTTON_WHEEL_DOWN }) {
		SCOPED_TRACE(other);
		press(inside, other);
		EXPECT_EQ(b->get_draw_mode(), BaseButton::DRAW_HOVER);
		release(inside, other);
		EXPECT_EQ(dirty_rects(), Lines());
	}
	EXPECT_FALSE(b->key('\r', KEY_RETURN, true, false, 0));
	EXPECT_FALSE(b->key('\r', KEY_RETURN, false, false, 0));
	EXPECT_EQ(events, Lines());
	EXPECT_EQ(dirty_rects(), Lines());
}

TEST_F(BaseButtonTest, SpaceIsUsedWithOrWithoutAPress) {
	ButtonProbe<BaseButton> *b = button("b");
	b->get_focus();
	settle();
	// key() answers true although no press came before: the release counts as used, but makes no
	// click.
	EXPECT_TRUE(b->key(' ', KEY_SPACE, false, false, 0));
	EXPECT_EQ(events, Lines());
	EXPECT_EQ(dirty_rects(), Lines({ "(10,10,40,20)" })); // redrawn all the same
	EXPECT_TRUE(b->key(' ', KEY_SPACE, true, false, 0));
	EXPECT_TRUE(b->key(' ', KEY_SPACE, true, true, 0)); // a repeat
	EXPECT_EQ(events, Lines());
	EXPECT_TRUE(b->key(' ', KEY_SPACE, false, false, 0));
	EXPECT_EQ(events, Lines({ "b pressed()", "b pressed" })); // one click for the repeated press
}

TEST_F(BaseButtonTest, MovingTheFocusAbandonsASpacePress) {
	ButtonProbe<BaseButton> *a = button("a", Rect(10, 10, 40, 20));
	ButtonProbe<BaseButton> *b = button("b", Rect(60, 10, 40, 20));
	a->get_focus();
	settle();
	run({ SPACE_DOWN });
	tap(KEY_TAB);
	EXPECT_TRUE(b->has_focus());
	// The release now goes to b, which saw no press and so makes no click either.
	run({ SPACE_UP });
	EXPECT_EQ(events, Lines());
	a->get_focus();
	run({ SPACE_UP });
	EXPECT_EQ(events, Lines()); // a's press is gone for good
}

TEST_F(BaseButtonTest, ADisabledButtonIgnoresInputButKeepsAPressInProgress) {
	ButtonProbe<BaseButton> *b = button("b");
	b->get_focus();
	b->set_disabled(true);
	settle();
	// The pointer goes onto the button first, so that the presses below would hit it. The log is
	// then cleared, as hovering is not what is tested here.
	run({ IN });
	events.clear();
	run({ PRESS, RELEASE });
	// A disabled button does not use the key, unlike an enabled one, which answers true.
	EXPECT_FALSE(b->key(' ', KEY_SPACE, true, false, 0));
	EXPECT_FALSE(b->key(' ', KEY_SPACE, false, false, 0));
	EXPECT_EQ(events, Lines());

	b->set_disabled(false);
	run({ PRESS });
	b->set_disabled(true);
	EXPECT_TRUE(b->is_disabled());
	run({ RELEASE }); // ignored: the press goes on
	b->set_disabled(false);
	// The press began with the mouse; a space release finishes it with one click, which shows that
	// the press outlasted the time the button was disabled.
	run({ SPACE_UP });
	EXPECT_EQ(events, Lines({ "b pressed()", "b pressed" }));
}

// Without toggle mode the call changes no state and asks for no redraw. With it the button is
// redrawn, but neither a hook nor a signal is heard, so code can set the state without setting off
// a click.
TEST_F(BaseButtonTest, SetPressedActsOnlyInToggleModeAndSilently) {
	ButtonProbe<BaseButton> *b = button("b");
	settle();
	b->set_pressed(true);
	EXPECT_FALSE(b->is_pressed());
	EXPECT_EQ(dirty_rects(), Lines());
	b->set_toggle_mode(true);
	EXPECT_TRUE(b->is_toggle_mode());
	b->set_pressed(true);
	EXPECT_TRUE(b->is_pressed());
	EXPECT_EQ(dirty_rects(), Lines({ "(10,10,40,20)" }));
	EXPECT_EQ(events, Lines());
}

TEST_F(BaseButtonTest, ABaseButtonTakesEveryFocusAndNamesItself) {
	ButtonProbe<BaseButton> *b = button("b");
	EXPECT_EQ(b->get_focus_mode(), FOCUS_ALL);
	EXPECT_EQ(utf8_of(b->get_type()), "Base Button");
	run({ IN, PRESS });
	EXPECT_TRUE(b->has_focus()); // the left press gave it
}

// One toggle click gives four lines, and each row destroys the button at a different one. Whatever
// would come after that line must not happen, as the button it would act on is gone.
TEST_F(BaseButtonTest, AButtonDestroyedByItsClickEndsTheClick) {
	for (const char *killer : { "pressed()", "pressed", "toggled(1)", "toggled 1" }) {
		SCOPED_TRACE(killer);
		ReportRecorder recorder;
		ButtonProbe<BaseButton> *b = button("b");
		b->set_toggle_mode(true);
		// The hook captures the variable b by reference, so b has to stay in scope for as long as
		// the hook can run.
		b->hook = [&](const std::string &p_line) {
			if (p_line == killer)
				pool_delete(b);
		};
		run({ IN, PRESS, RELEASE });
		// The killing line must be the last one: with "pressed", for example, no "toggled(1)" may
		// follow.
		EXPECT_EQ(events.back(), std::string("b ") + killer);
		events.clear();
		// The root gets pointer input once more, which must not reach the destroyed button.
		move(outside);
		release(outside);
	}
}

TEST_F(BaseButtonTest, AButtonDestroyedWhileHeldHearsNoRelease) {
	ButtonProbe<BaseButton> *b = button("b");
	run({ IN, PRESS });
	pool_delete(b);
	run({ RELEASE, SPACE_UP });
	// The hover from before the destruction is all that is heard; neither release makes a click.
	EXPECT_EQ(events, Lines({ "b hover 1" }));
}
