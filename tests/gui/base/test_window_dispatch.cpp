#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "gui/base/widget.h"
#include "gui/containers/fixed_container.h"
#include "os/keyboard.h"
#include "tests/gui/support/gui_fixture.h"

using namespace GUI;

// Writes a window's popup cancels and unused keys into the event log.
struct WindowWitness : public SignalTarget {
	Lines *log = nullptr;
	std::string name;

	void cancel() { log->push_back(name + " cancel"); }
	void key(unsigned long p_unicode, unsigned long p_code, bool p_pressed, bool p_echo, int p_mask) {
		log->push_back(name + " unhandled " + std::to_string(p_unicode) + " " + std::to_string(p_code) + " " +
				std::to_string(p_pressed) + " " + std::to_string(p_echo) + " " + std::to_string(p_mask));
	}
	void watch(Window *p_window, Lines *p_log, const std::string &p_name) {
		log = p_log;
		name = p_name;
		p_window->popup_cancel_signal.connect(Method(this, &WindowWitness::cancel));
		p_window->key_unhandled_signal.connect(Method5<unsigned long, unsigned long, bool, bool, int>(this, &WindowWitness::key));
	}
};

class DispatchTest : public GuiTest {
protected:
	FixedContainer *box = nullptr;
	WindowWitness witnesses[4];
	int witness_count = 0;

	void SetUp() override {
		GuiTest::SetUp();
		box = fixed_root(Point(200, 100));
		watch(root, "root");
	}

	void watch(Window *p_window, const std::string &p_name) {
		witnesses[witness_count++].watch(p_window, &events, p_name);
	}

	Probe<Widget> *put(FixedContainer *p_box, const std::string &p_name, const Rect &p_rect, int p_focus_mode = FOCUS_NONE) {
		Probe<Widget> *w = probe<Widget>(p_name);
		w->set_focus_mode(p_focus_mode);
		p_box->add_frame(w, p_rect.pos, p_rect.size);
		return w;
	}

	// A child window at p_rect whose root frame is returned in r_box.
	Window *child_window(int p_mode, const Rect &p_rect, FixedContainer **r_box) {
		Window *w = make<Window>(root, p_mode, Window::SIZE_NORMAL);
		*r_box = make<FixedContainer>();
		(*r_box)->set_stylebox_override(StyleBox(0, Color(), Color())); // no margins: window and frame coordinates agree
		w->set_root_frame(*r_box);
		w->set_pos(p_rect.pos);
		w->set_size(p_rect.size);
		return w;
	}

	void press(const Point &p_pos, int p_button = BUTTON_LEFT, int p_mask = 0) { root->mouse_button(p_pos, p_button, true, p_mask); }
	void release(const Point &p_pos, int p_button = BUTTON_LEFT, int p_mask = 0) { root->mouse_button(p_pos, p_button, false, p_mask); }
	void move(const Point &p_pos, const Point &p_rel = Point(1, 1), int p_mask = 0) { root->mouse_motion(p_pos, p_rel, p_mask); }
	void tap(int p_code, int p_mask = 0) {
		root->key(0, p_code, true, false, p_mask);
		root->key(0, p_code, false, false, p_mask);
	}
};

TEST_F(DispatchTest, APressOutsidePopupsClosesThemTopFirst) {
	put(box, "r", Rect(0, 0, 200, 100));
	FixedContainer *low_box;
	FixedContainer *top_box;
	Window *low = child_window(Window::MODE_POPUP, Rect(100, 0, 50, 50), &low_box);
	Window *top = child_window(Window::MODE_POPUP, Rect(120, 20, 50, 50), &top_box);
	put(low_box, "low", Rect(0, 0, 50, 50));
	put(top_box, "top", Rect(0, 0, 50, 50));
	watch(low, "low");
	watch(top, "top");

	struct Case {
		Point pos;
		Lines heard;
	};
	const Case cases[] = {
		// On no popup: both close, the window under the mouse is told where
		// the mouse is, then gets the press.
		{ Point(10, 10), { "top cancel", "low cancel", "r mouse_enter", "r mouse_motion (10,10) (0,0) 0", "r mouse_button (10,10) 1 1 0" } },
		// On the lower popup: the top one closes, the hit one gets the press.
		{ Point(105, 5), { "top cancel", "low mouse_button (5,5) 1 1 0" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(to_text(c.pos));
		low->show();
		top->show();
		settle();
		press(c.pos);
		EXPECT_EQ(events, c.heard);
		EXPECT_FALSE(top->is_visible());
		release(c.pos);
		low->hide();
	}
}

TEST_F(DispatchTest, AModalWindowOnTopGetsEveryPressInItsOwnCoordinates) {
	put(box, "r", Rect(0, 0, 200, 100));
	FixedContainer *modal_box;
	Window *modal = child_window(Window::MODE_MODAL, Rect(100, 100, 50, 50), &modal_box);
	put(modal_box, "m", Rect(0, 0, 50, 50));
	watch(modal, "modal");
	modal->show();
	settle();
	// Its frame holds the grab from a right press, so the outside press
	// reaches it, at a place outside it.
	press(Point(110, 110), BUTTON_RIGHT);
	press(Point(5, 5));
	EXPECT_EQ(events, Lines({ "m mouse_button (10,10) 3 1 0", "m mouse_button (-95,-95) 1 1 0" }));
	EXPECT_TRUE(modal->is_visible());
	// Escape closes no modal window.
	events.clear();
	tap(KEY_ESCAPE);
	EXPECT_EQ(events, Lines({ "modal unhandled 0 7 1 0 0", "modal unhandled 0 7 0 0 0" }));
	EXPECT_TRUE(modal->is_visible());
}

TEST_F(DispatchTest, MotionKeysAndReleasesGoToTheActiveWindow) {
	put(box, "r", Rect(0, 0, 200, 100), FOCUS_ALL);
	FixedContainer *popup_box;
	Window *popup = child_window(Window::MODE_POPUP, Rect(100, 0, 50, 50), &popup_box);
	put(popup_box, "q", Rect(0, 0, 50, 50));
	watch(popup, "popup");
	popup->show();
	settle();

	move(Point(10, 10)); // over the root's frame: the popup hears it, on nothing
	move(Point(110, 10));
	release(Point(10, 10));
	root->key('a', KEY_a, true, false, KEY_MASK_CTRL);
	EXPECT_EQ(events, Lines({ "q mouse_enter", "q mouse_motion (10,10) (1,1) 0", "popup unhandled 97 46 1 0 8192" }));
	// Escape on the popup on top of the stack closes it and is announced.
	events.clear();
	root->key(27, KEY_ESCAPE, true, false, 0);
	EXPECT_EQ(events, Lines({ "popup cancel", "popup unhandled 27 7 1 0 0" }));
	EXPECT_FALSE(popup->is_visible());
	events.clear();
	root->key(27, KEY_ESCAPE, true, false, 0); // the root has the keys again
	EXPECT_EQ(events, Lines({ "root unhandled 27 7 1 0 0" }));
}

TEST_F(DispatchTest, TheGrabFrameHearsTheMouseUntilEveryButtonIsUp) {
	put(box, "a", Rect(0, 0, 50, 50));
	put(box, "b", Rect(100, 0, 50, 50));
	settle();
	move(Point(10, 10));
	press(Point(10, 10));
	press(Point(110, 10), BUTTON_RIGHT); // joins the grab
	move(Point(120, 20), Point(10, 10), BUTTON_MASK_LEFT | BUTTON_MASK_RIGHT);
	release(Point(120, 20));
	release(Point(121, 20), BUTTON_RIGHT); // the last one: the grab ends
	move(Point(122, 20));
	release(Point(122, 20), BUTTON_MIDDLE); // a release with nothing held
	EXPECT_EQ(events, Lines({
							  "a mouse_enter",
							  "a mouse_motion (10,10) (1,1) 0",
							  "a mouse_button (10,10) 1 1 0",
							  "a mouse_button (110,10) 3 1 0",
							  "a mouse_leave", // only the grab frame hears of leaving
							  "a mouse_motion (120,20) (10,10) 5",
							  "a mouse_button (120,20) 1 0 0",
							  "a mouse_button (121,20) 3 0 0",
							  "b mouse_enter",
							  "b mouse_motion (22,20) (1,1) 0",
							  "b mouse_button (22,20) 2 0 0",
					  }));
}

TEST_F(DispatchTest, OnlyALeftPressMovesTheFocusAndTheWheelNeitherGrabsNorFocuses) {
	Probe<Widget> *a = put(box, "a", Rect(0, 0, 50, 50), FOCUS_CLICK);
	Probe<Widget> *b = put(box, "b", Rect(100, 0, 50, 50), FOCUS_ALL);
	Probe<Widget> *n = put(box, "n", Rect(60, 0, 30, 50), FOCUS_NONE);
	settle();
	press(Point(10, 10), BUTTON_WHEEL_DOWN);
	press(Point(10, 10), BUTTON_RIGHT);
	release(Point(10, 10), BUTTON_RIGHT);
	EXPECT_EQ(root->get_focused_child(), nullptr);
	move(Point(110, 10)); // no grab left behind: b hears it
	EXPECT_EQ(events.back(), "b mouse_motion (10,10) (1,1) 0");
	press(Point(10, 10));
	release(Point(10, 10));
	EXPECT_EQ(root->get_focused_child(), a);
	press(Point(70, 10));
	release(Point(70, 10));
	EXPECT_EQ(root->get_focused_child(), a); // n never takes it
	events.clear();
	press(Point(110, 10));
	EXPECT_EQ(events, Lines({ "a focus_leave", "a update", "b focus_enter", "b update", "b mouse_button (10,10) 1 1 0" }));
	EXPECT_EQ(root->get_focused_child(), b);
	(void)n;
}

TEST_F(DispatchTest, MouseEventsBubbleWithTheHitFramesPositionUntilStopped) {
	Probe<FixedContainer> *outer = probe<FixedContainer>("outer");
	Probe<FixedContainer> *inner = probe<FixedContainer>("inner");
	box->add_frame(outer, Point(10, 10), Point(100, 80));
	outer->add_frame(inner, Point(10, 10), Point(60, 60));
	put(inner, "w", Rect(10, 10, 20, 20));
	settle();
	press(Point(35, 35));
	move(Point(36, 35), Point(1, 0), BUTTON_MASK_LEFT);
	EXPECT_EQ(events, Lines({ "w mouse_button (5,5) 1 1 0", "inner mouse_button (5,5) 1 1 0", "outer mouse_button (5,5) 1 1 0",
							  "w mouse_enter", "w mouse_motion (6,5) (1,0) 1", "inner mouse_motion (6,5) (1,0) 1",
							  "outer mouse_motion (6,5) (1,0) 1" }));
	events.clear();
	inner->hook = [this](const std::string &p_event) {
		if (p_event == "mouse_button" || p_event == "mouse_motion")
			root->stop_event();
	};
	release(Point(36, 35));
	move(Point(37, 35));
	EXPECT_EQ(events, Lines({ "w mouse_button (6,5) 1 0 0", "inner mouse_button (6,5) 1 0 0", "w mouse_motion (7,5) (1,1) 0",
							  "inner mouse_motion (7,5) (1,1) 0" }));
}

TEST_F(DispatchTest, ADoubleClickReachesTheFrameUnderTheMouseAlone) {
	Probe<FixedContainer> *holder = probe<FixedContainer>("holder");
	box->add_frame(holder, Point(0, 0), Point(200, 100));
	put(holder, "a", Rect(0, 0, 50, 50));
	put(holder, "b", Rect(100, 0, 50, 50));
	settle();
	press(Point(10, 10)); // a holds the grab
	events.clear();
	root->mouse_doubleclick(Point(110, 10), KEY_MASK_SHIFT);
	root->mouse_doubleclick(Point(75, 75), 0); // only the holder's background
	EXPECT_EQ(events, Lines({ "b mouse_doubleclick (10,10) 1024" }));
}

TEST_F(DispatchTest, ShowingAPopupOverAGrabDropsTheFrameButKeepsTheButtons) {
	put(box, "a", Rect(0, 0, 50, 50));
	put(box, "b", Rect(100, 0, 50, 50));
	FixedContainer *popup_box;
	Window *popup = child_window(Window::MODE_POPUP, Rect(0, 60, 10, 10), &popup_box);
	settle();
	move(Point(10, 10));
	press(Point(10, 10)); // a grabs with the left button
	popup->show(); // a loses the hover and the grab
	popup->hide();
	events.clear();
	move(Point(110, 10));
	press(Point(110, 10), BUTTON_RIGHT); // b grabs; the left button still counts
	release(Point(110, 10), BUTTON_RIGHT);
	move(Point(10, 10));
	release(Point(10, 10));
	EXPECT_EQ(events, Lines({
							  "b mouse_enter",
							  "b mouse_motion (10,10) (1,1) 0",
							  "b mouse_button (10,10) 3 1 0",
							  "b mouse_button (10,10) 3 0 0", // the left button is still down: b keeps the grab
							  "b mouse_leave",
							  "b mouse_motion (-90,10) (1,1) 0",
							  "b mouse_button (-90,10) 1 0 0", // now the grab ends
							  "a mouse_enter",
					  }));
}

TEST_F(DispatchTest, TabRunsThroughTheFocusChainAndWrapsRound) {
	Probe<Widget> *a = put(box, "a", Rect(0, 0, 10, 10), FOCUS_ALL);
	put(box, "click", Rect(20, 0, 10, 10), FOCUS_CLICK);
	Probe<Widget> *b = put(box, "b", Rect(40, 0, 10, 10), FOCUS_ALL);
	Probe<Widget> *c = put(box, "c", Rect(60, 0, 10, 10), FOCUS_ALL);
	settle();
	struct Step {
		int mask;
		Frame *focus;
	};
	const Step steps[] = {
		{ 0, a }, // no focus yet: the first
		{ 0, b },
		{ 0, c },
		{ 0, a }, // from the last to the first
		{ KEY_MASK_SHIFT, c }, // and back
		{ KEY_MASK_SHIFT, b },
		{ KEY_MASK_SHIFT | KEY_MASK_CTRL, a },
	};
	for (const Step &s : steps) {
		tap(KEY_TAB, s.mask);
		EXPECT_EQ(root->get_focused_child(), s.focus);
	}
	// The frames hear the Tab first; only its releases are announced.
	auto announced = [this](const std::string &p_prefix) {
		return std::count_if(events.begin(), events.end(), [&](const std::string &p_line) { return p_line.compare(0, p_prefix.size(), p_prefix) == 0; });
	};
	EXPECT_EQ(announced("root unhandled 0 3 1"), 0);
	EXPECT_EQ(announced("root unhandled 0 3 0"), 7);
	root->set_focus(nullptr);
	events.clear();
	tap(KEY_TAB, KEY_MASK_SHIFT);
	EXPECT_EQ(root->get_focused_child(), c);
	EXPECT_EQ(events, Lines({ "c focus_enter", "c update", "c key 0 3 0 0 1024", "root unhandled 0 3 0 0 1024" }));
}

TEST_F(DispatchTest, TabWithNothingToFocusChangesNothingAndIsNotAnnounced) {
	put(box, "click", Rect(0, 0, 10, 10), FOCUS_CLICK);
	settle();
	root->key(0, KEY_TAB, true, false, 0);
	EXPECT_EQ(root->get_focused_child(), nullptr);
	EXPECT_EQ(events, Lines());
	// A frame focused by hand, alone in the chain: Tab finds nothing.
	Probe<Widget> *click = static_cast<Probe<Widget> *>(box->first_child().frame);
	root->set_focus(click);
	events.clear();
	root->key(0, KEY_TAB, true, false, 0);
	EXPECT_EQ(root->get_focused_child(), click);
	EXPECT_EQ(events, Lines({ "click key 0 3 1 0 0" }));
}

TEST_F(DispatchTest, ArrowsMoveTheFocusToTheNearestFrameAndAreAnnounced) {
	// a b
	//   c   (c's top overlaps b's bottom edge line)
	Probe<Widget> *a = put(box, "a", Rect(0, 0, 20, 20), FOCUS_ALL);
	Probe<Widget> *b = put(box, "b", Rect(40, 0, 20, 20), FOCUS_ALL);
	Probe<Widget> *c = put(box, "c", Rect(40, 15, 20, 20), FOCUS_ALL);
	Probe<Widget> *d = put(box, "d", Rect(40, 60, 20, 20), FOCUS_ALL);
	settle();
	struct Step {
		int code;
		Frame *from;
		Frame *to;
	};
	const Step steps[] = {
		{ KEY_RIGHT, a, b },
		{ KEY_DOWN, b, d }, // c starts above b's bottom edge: no candidate
		{ KEY_UP, c, c }, // b ends below c's top edge: no candidate, the focus stays
		{ KEY_UP, d, c },
		{ KEY_LEFT, b, a },
		{ KEY_LEFT, a, a }, // nothing further left: the focus stays
	};
	for (const Step &s : steps) {
		SCOPED_TRACE(s.code);
		root->set_focus(s.from);
		events.clear();
		root->key(0, s.code, true, false, 0);
		EXPECT_EQ(root->get_focused_child(), s.to);
		EXPECT_EQ(events.back(), "root unhandled 0 " + std::to_string(s.code) + " 1 0 0");
	}
	(void)c;
}

TEST_F(DispatchTest, ArrowsAroundAFrameReachingPastTheIntRangeLookOnlyTheirWay) {
	// far's right and bottom edges lie past the largest int. Wrapped round,
	// they would land just before left_end (at the far left) and top_end
	// (at the very top), which would then seem to lie right of or below far,
	// and far left of or above them.
	Probe<Widget> *far = put(box, "far", Rect(0x7FFFFF00, 0x7FFFFF00, 0x1000, 0x1000), FOCUS_ALL);
	Probe<Widget> *left_end = put(box, "left_end", Rect(-0x7FFFF000, 0x7FFFFF00, 20, 20), FOCUS_ALL);
	Probe<Widget> *top_end = put(box, "top_end", Rect(0x7FFFFF00, -0x7FFFF000, 20, 20), FOCUS_ALL);
	settle();
	struct Step {
		int code;
		Frame *from;
	};
	const Step steps[] = {
		{ KEY_RIGHT, far },
		{ KEY_DOWN, far },
		{ KEY_LEFT, left_end },
		{ KEY_UP, top_end },
	};
	for (const Step &s : steps) {
		SCOPED_TRACE(s.code);
		root->set_focus(s.from);
		root->key(0, s.code, true, false, 0);
		EXPECT_EQ(root->get_focused_child(), s.from); // nothing lies that way
	}
}

TEST_F(DispatchTest, AKeyTheFocusFrameUsesGoesNoFurther) {
	Probe<FixedContainer> *holder = probe<FixedContainer>("holder");
	box->add_frame(holder, Point(0, 0), Point(100, 100));
	Probe<Widget> *a = put(holder, "a", Rect(0, 0, 10, 10), FOCUS_ALL);
	put(holder, "b", Rect(20, 0, 10, 10), FOCUS_ALL);
	settle();
	root->set_focus(a);
	a->use_keys = true;
	events.clear();
	tap(KEY_TAB);
	root->key('x', KEY_x, true, true, 0);
	EXPECT_EQ(events, Lines({ "a key 0 3 1 0 0", "a key 0 3 0 0 0", "a key 120 69 1 1 0" })); // keys never bubble
	EXPECT_EQ(root->get_focused_child(), a);
}

TEST_F(DispatchTest, TheCursorFollowsTheFrameUnderTheMouse) {
	Probe<Widget> *a = put(box, "a", Rect(0, 0, 50, 50));
	a->set_cursor(7, Point(2, 3));
	settle();
	move(Point(10, 10));
	EXPECT_EQ(painter->cursor_bitmap, 7);
	EXPECT_EQ(painter->cursor_hotspot, Point(2, 3));
	move(Point(60, 10));
	EXPECT_EQ(painter->cursor_bitmap, INVALID_BITMAP_ID);
	EXPECT_EQ(painter->cursor_hotspot, Point());
	// A layout change under a still mouse: the first update lays it out,
	// the next one finds the frame under the mouse again.
	box->set_child_pos(a, Point(50, 0));
	root->check_for_updates();
	EXPECT_EQ(painter->cursor_bitmap, INVALID_BITMAP_ID);
	root->check_for_updates();
	EXPECT_EQ(painter->cursor_bitmap, 7);
}

TEST_F(DispatchTest, AFrameDestroyedByItsOwnHandlerEndsTheDispatch) {
	Probe<FixedContainer> *holder = probe<FixedContainer>("holder");
	box->add_frame(holder, Point(0, 0), Point(200, 100));
	Probe<Widget> *a = put(holder, "a", Rect(0, 0, 50, 50), FOCUS_ALL);
	put(holder, "b", Rect(100, 0, 50, 50));
	settle();
	move(Point(10, 10));
	a->hook = [a](const std::string &p_event) {
		if (p_event == "mouse_button")
			pool_delete(a);
	};
	press(Point(10, 10)); // hovered, grabbed and focused when it goes
	EXPECT_EQ(events, Lines({ "a mouse_enter", "a mouse_motion (10,10) (1,1) 0", "holder mouse_motion (10,10) (1,1) 0",
							  "a focus_enter", "a update", "a mouse_button (10,10) 1 1 0" }));
	EXPECT_EQ(root->get_focused_child(), nullptr);
	events.clear();
	move(Point(110, 10));
	release(Point(110, 10));
	tap(KEY_TAB);
	root->mouse_doubleclick(Point(10, 10), 0);
	EXPECT_EQ(events, Lines({ "b mouse_enter", "b mouse_motion (10,10) (1,1) 0", "holder mouse_motion (10,10) (1,1) 0",
							  "b mouse_button (10,10) 1 0 0", "holder mouse_button (10,10) 1 0 0", "root unhandled 0 3 0 0 0" }));
}

// A frame's deleted_signal handlers run when its own parts have gone, while
// its window still has it as its focus and grab frame: the keys and clicks
// they send never reach it, nor does the window focus it again.
TEST_F(DispatchTest, KeysAndClicksFromADeletedHandlerNeverReachTheFrameGoing) {
	Probe<FixedContainer> *holder = probe<FixedContainer>("holder");
	box->add_frame(holder, Point(0, 0), Point(200, 100));
	Probe<Widget> *a = put(holder, "a", Rect(0, 0, 50, 50), FOCUS_ALL);
	a->use_keys = true;
	put(holder, "b", Rect(100, 0, 50, 50));
	settle();
	move(Point(10, 10));
	press(Point(10, 10)); // hovered, grabbed and focused
	ASSERT_EQ(root->get_focused_child(), a);
	Frame *focus_seen = a;
	struct Sender : SignalTarget {
		std::function<void()> run;
		void deleted() { run(); }
	} sender;
	sender.run = [&]() {
		focus_seen = root->get_focused_child();
		root->set_focus(a);
		tap(KEY_x);
		move(Point(12, 12), Point(2, 2), BUTTON_MASK_LEFT);
		release(Point(12, 12));
	};
	a->deleted_signal.connect(Method(&sender, &Sender::deleted));
	events.clear();
	pool_delete(a);
	EXPECT_EQ(focus_seen, a);
	EXPECT_EQ(root->get_focused_child(), nullptr);
	// The drag the frame had grabbed ends with it: the rest of it reaches none.
	EXPECT_EQ(events, Lines({ "root unhandled 0 69 1 0 0", "root unhandled 0 69 0 0 0" }));
}

TEST_F(DispatchTest, AWindowDestroyedByAHandlerEndsTheDispatch) {
	FixedContainer *dialog_box;
	Window *dialog = child_window(Window::MODE_MODAL, Rect(0, 0, 100, 100), &dialog_box);
	Probe<Widget> *close = put(dialog_box, "close", Rect(0, 0, 20, 20), FOCUS_ALL);
	Probe<Widget> *r = put(box, "r", Rect(0, 0, 200, 100));
	close->hook = [dialog](const std::string &p_event) {
		if (p_event == "mouse_button" || p_event == "key")
			pool_delete(dialog);
	};
	dialog->show();
	settle();
	press(Point(5, 5));
	EXPECT_EQ(events, Lines({ "close mouse_button (5,5) 1 1 0" }));
	events.clear();
	// The root has the events again.
	release(Point(5, 5));
	move(Point(6, 5));
	EXPECT_EQ(events, Lines({ "r mouse_button (5,5) 1 0 0", "r mouse_enter", "r mouse_motion (6,5) (1,1) 0" }));
	(void)r;
}

TEST_F(DispatchTest, AFocusHandlerMayDestroyEitherFrameOrTheWindow) {
	// Which frame the handler destroys: the one losing the focus, the one
	// getting it, or the one getting it while it enters.
	enum Victim {
		LEAVING_ON_LEAVE,
		ENTERING_ON_LEAVE,
		ENTERING_ON_ENTER,
	};
	struct Case {
		Victim victim;
		Lines events;
		bool b_focused;
	};
	const Case cases[] = {
		{ LEAVING_ON_LEAVE, { "a focus_leave", "b focus_enter", "b update" }, true },
		{ ENTERING_ON_LEAVE, { "a focus_leave", "a update" }, false },
		{ ENTERING_ON_ENTER, { "a focus_leave", "a update", "b focus_enter" }, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.victim);
		Probe<Widget> *a = put(box, "a", Rect(0, 0, 50, 50), FOCUS_ALL);
		Probe<Widget> *b = put(box, "b", Rect(100, 0, 50, 50), FOCUS_ALL);
		a->get_focus();
		settle();
		Probe<Widget> *victim = c.victim == LEAVING_ON_LEAVE ? a : b;
		std::string when = c.victim == ENTERING_ON_ENTER ? "focus_enter" : "focus_leave";
		a->hook = b->hook = [victim, when](const std::string &p_event) {
			if (p_event == when)
				pool_delete(victim);
		};
		b->get_focus();
		EXPECT_EQ(events, c.events);
		EXPECT_EQ(root->get_focused_child(), c.b_focused ? b : nullptr);
		pool_delete(c.victim == LEAVING_ON_LEAVE ? b : a);
	}

	// A modal dialog closed by its field losing the focus.
	FixedContainer *dialog_box;
	Window *dialog = child_window(Window::MODE_MODAL, Rect(0, 0, 100, 100), &dialog_box);
	Probe<Widget> *field = put(dialog_box, "field", Rect(0, 0, 20, 20), FOCUS_ALL);
	put(dialog_box, "ok", Rect(30, 0, 20, 20), FOCUS_ALL);
	dialog->show();
	field->get_focus();
	settle();
	field->hook = [dialog](const std::string &p_event) {
		if (p_event == "focus_leave")
			pool_delete(dialog);
	};
	tap(KEY_TAB); // the release finds the root active again
	EXPECT_EQ(events, Lines({ "field key 0 3 1 0 0", "field focus_leave", "root unhandled 0 3 0 0 0" }));
}

// An arrow or a click moves the focus, and the focus handler destroys the
// window or the frame getting the focus: the event goes no further, neither
// announced nor handed to the frame.
TEST_F(DispatchTest, AFocusMovedByAnArrowOrAClickMayDestroyTheWindowOrTheFrame) {
	struct Case {
		const char *name;
		bool click; // else the right arrow
		bool window; // the victim: the dialog, else the frame getting the focus
		Lines events;
	};
	const std::string right = std::to_string(KEY_RIGHT);
	const Case cases[] = {
		{ "arrow, window", false, true, { "field key 0 " + right + " 1 0 0", "field focus_leave", "field update", "ok focus_enter" } },
		{ "arrow, frame", false, false, { "field key 0 " + right + " 1 0 0", "field focus_leave", "field update", "ok focus_enter", "dialog unhandled 0 " + right + " 1 0 0" } },
		{ "click, window", true, true, { "field focus_leave", "field update", "ok focus_enter" } },
		{ "click, frame", true, false, { "field focus_leave", "field update", "ok focus_enter" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		FixedContainer *dialog_box;
		Window *dialog = child_window(Window::MODE_MODAL, Rect(0, 0, 100, 100), &dialog_box);
		watch(dialog, "dialog");
		Probe<Widget> *field = put(dialog_box, "field", Rect(0, 0, 20, 20), FOCUS_ALL);
		Probe<Widget> *ok = put(dialog_box, "ok", Rect(30, 0, 20, 20), FOCUS_ALL);
		dialog->show();
		field->get_focus();
		settle();
		events.clear();
		bool window = c.window;
		ok->hook = [dialog, ok, window](const std::string &p_event) {
			if (p_event != "focus_enter")
				return;
			if (window)
				pool_delete(dialog);
			else
				pool_delete(ok);
		};
		if (c.click)
			press(Point(35, 5));
		else
			root->key(0, KEY_RIGHT, true, false, 0);
		EXPECT_EQ(events, c.events);
		if (!window)
			pool_delete(dialog);
		witness_count--;
		// The root has the events again.
		events.clear();
		release(Point(35, 5));
		EXPECT_EQ(events, Lines{});
	}
}

// A popup's cancel handler that closes more than the popup ("the menu went
// away, so the dialog goes too"): the press that cancelled it goes on to
// whatever is under the mouse now, and ends at once when the handler took
// the whole tree.
TEST_F(DispatchTest, APopupCancelHandlerMayDestroyTheWindowUnderTheMouseOrTheRoot) {
	struct Closer : SignalTarget {
		std::function<void()> close;
		void cancel() { close(); }
	};
	put(box, "r", Rect(0, 0, 200, 100));
	FixedContainer *dialog_box;
	Window *dialog = child_window(Window::MODE_NORMAL, Rect(100, 50, 50, 50), &dialog_box);
	put(dialog_box, "d", Rect(0, 0, 50, 50));
	FixedContainer *popup_box;
	Window *popup = child_window(Window::MODE_POPUP, Rect(0, 0, 50, 50), &popup_box);
	put(popup_box, "p", Rect(0, 0, 50, 50));
	Closer closer;
	popup->popup_cancel_signal.connect(Method(&closer, &Closer::cancel));

	// The dialog was under the mouse: the root's frame gets the press.
	closer.close = [&]() { pool_delete(dialog); };
	popup->show();
	settle();
	press(Point(110, 60));
	EXPECT_EQ(events, Lines({ "r mouse_enter", "r mouse_motion (110,60) (0,0) 0", "r mouse_button (110,60) 1 1 0" }));
	release(Point(110, 60));

	// The whole tree went.
	closer.close = [&]() {
		pool_delete(root);
		root = nullptr;
	};
	popup->show();
	settle();
	press(Point(110, 60));
	EXPECT_EQ(events, Lines());
}

// A script's handler may raise a Lua error, which unwinds through the
// dispatch as a C++ exception (Lua is built as C++). The dispatch takes its
// watch of the frame off the window however it is left: the window's later
// deliveries, and the deaths of its frames, never reach into the stack the
// error unwound.
struct HandlerError {};

// Overwrites the stack below the caller, where the frames an error unwound
// lay.
__attribute__((noinline)) static void overwrite_unwound_stack() {
	volatile unsigned char bytes[16384];
	for (size_t i = 0; i < sizeof(bytes); i++)
		bytes[i] = 0x5a;
}

TEST_F(DispatchTest, AnErrorInAHandlerLeavesTheWindowsWatchesAsTheyWere) {
	struct Case {
		const char *event; // the hook of `a` that raises
		bool a_focused; // before the dispatch
		std::function<void()> dispatch;
	};
	const Case cases[] = {
		{ "key", true, [this] { tap(KEY_a); } },
		{ "mouse_button", false, [this] { press(Point(10, 10)); } },
		{ "mouse_motion", false, [this] { move(Point(10, 10)); } },
		{ "focus_enter", false, [this] { press(Point(10, 10)); } },
		{ "focus_leave", true, [this] { press(Point(110, 10)); } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.event);
		Probe<Widget> *a = put(box, "a", Rect(0, 0, 50, 50), FOCUS_ALL);
		Probe<Widget> *b = put(box, "b", Rect(100, 0, 50, 50), FOCUS_ALL);
		if (c.a_focused)
			a->get_focus();
		settle();
		std::string event = c.event;
		a->hook = [event](const std::string &p_event) {
			if (p_event == event)
				throw HandlerError();
		};
		EXPECT_THROW(c.dispatch(), HandlerError);
		overwrite_unwound_stack();
		pool_delete(a);
		events.clear();
		release(Point(110, 10));
		press(Point(110, 10));
		tap(KEY_b);
		EXPECT_NE(std::find(events.begin(), events.end(), "b mouse_button (10,10) 1 1 0"), events.end()) << ::testing::PrintToString(events);
		EXPECT_NE(std::find(events.begin(), events.end(), "b key 0 " + std::to_string(KEY_b) + " 1 0 0"), events.end()) << ::testing::PrintToString(events);
		pool_delete(b);
		events.clear();
	}
}
