/*
 * Checks what a frame does alone and with its window: skin lookups through its own overrides,
 * marking areas for redraw, taking focus, showing and hiding, and the order of events when it is
 * destroyed. Most tests put widgets in a 200 by 100 root container and call settle before the step
 * under test, so that marks and events from the setup are not counted. The test of a failing pool
 * builds its own skin, window and container instead.
 */
#include <gtest/gtest.h>

#include "gui/base/widget.h"
#include "gui/containers/fixed_container.h"
#include "tests/gui/support/gui_fixture.h"
#include "tests/support/report_recorder.h"
#include "types/gone_notice.h"

using namespace GUI;

class FrameTest : public GuiTest {
protected:
	FixedContainer *box = nullptr;

	void SetUp() override {
		GuiTest::SetUp();
		box = fixed_root(Point(200, 100));
	}
};

TEST_F(FrameTest, OutsideAWindowLookupsGiveTheirDefaultsAndUpdateDoesNothing) {
	Widget *loose = make<Widget>();
	loose->add_font_override(FONT_LABEL, FONT_TOOLTIP);
	// Without a window there is no skin to read. The override above changes nothing, since it only
	// maps one index to another: fonts and bitmaps give -1, constants 0, colours black and style
	// boxes no mode.
	EXPECT_EQ(loose->font(FONT_LABEL), -1);
	EXPECT_EQ(loose->bitmap(BITMAP_ICON_DEFAULT), -1);
	EXPECT_EQ(loose->constant(C_LABEL_MARGIN), 0);
	EXPECT_EQ(loose->color(COLOR_LABEL_FONT_SHADOW), Color(0, 0, 0));
	EXPECT_EQ(loose->stylebox(SB_TOOLTIP_BG).mode, StyleBox::MODE_NONE);
	settle();
	loose->update();
	loose->update(true, Rect(0, 0, 5, 5));
	EXPECT_EQ(dirty_rects(), Lines());
	pool_delete(loose);
}

TEST_F(FrameTest, InAWindowLookupsReadTheRootsSkinWithOneRemappingStep) {
	Widget *w = make<Widget>();
	box->add_frame(w);
	skin->set_font(5, 50);
	skin->set_font(7, 70);
	skin->set_font(9, 90);
	EXPECT_EQ(w->font(2), skin->get_font(2));

	w->add_font_override(2, 5);
	EXPECT_EQ(w->font(2), 50);
	w->add_font_override(2, 7); // the newest remapping of an index wins
	EXPECT_EQ(w->font(2), 70);
	w->add_font_override(7, 9); // not followed from 2
	// Index 2 maps to 7 and 7 maps to 9, but a lookup takes a single step: it reads slot 7 and
	// gives 70, not the 90 of slot 9.
	EXPECT_EQ(w->font(2), 70);
	EXPECT_EQ(w->font(7), 90);

	// Each kind keeps its own list, and indices outside the tables give the
	// skin's fallbacks.
	skin->set_constant(C_LABEL_MARGIN, 11);
	skin->set_color(COLOR_TOOLTIP_FONT, Color(1, 2, 3));
	skin->set_bitmap(BITMAP_ICON_DEFAULT, 42);
	w->add_constant_override(2, C_LABEL_MARGIN);
	w->add_color_override(2, COLOR_TOOLTIP_FONT);
	w->add_bitmap_override(2, BITMAP_ICON_DEFAULT);
	w->add_stylebox_override(2, SB_TOOLTIP_BG);
	EXPECT_EQ(w->constant(2), 11);
	EXPECT_EQ(w->color(2), Color(1, 2, 3));
	EXPECT_EQ(w->bitmap(2), 42);
	EXPECT_EQ(w->stylebox(2).flat.center, skin->get_stylebox(SB_TOOLTIP_BG).flat.center);
	EXPECT_EQ(w->font(5), 50); // a font override does not reach the other kinds
	// Within a window a font index past the table gives 0, not the -1 of a frame without a window.
	EXPECT_EQ(w->font(FONT_MAX + 3), 0);
	EXPECT_EQ(w->bitmap(-1), -1);
	EXPECT_EQ(w->constant(C_MAX), 0);
	EXPECT_EQ(w->color(COLOR_MAX), Color(0, 0, 0));
	EXPECT_EQ(w->stylebox(SB_MAX).mode, StyleBox::MODE_NONE);
}

TEST_F(FrameTest, UpdateMarksTheGivenRectangleOrTheWholeFrame) {
	struct Case {
		bool only_rect;
		Rect rect;
		const char *dirty;
	};
	// The rectangle is in the frame's own coordinates and the mark in the window's: with the frame
	// at (10,10), (2,3,4,5) becomes (12,13,4,5). Without only_rect the rectangle is ignored.
	const Case cases[] = {
		{ false, Rect(), "(10,10,20,30)" },
		{ true, Rect(2, 3, 4, 5), "(12,13,4,5)" },
		{ true, Rect(2, 3, 0, 5), "(10,10,20,30)" }, // no width: the whole frame
		{ true, Rect(2, 3, 5, -1), "(10,10,20,30)" },
		{ false, Rect(2, 3, 4, 5), "(10,10,20,30)" },
	};
	Widget *w = make<Widget>();
	box->add_frame(w, Point(10, 10), Point(20, 30));
	settle();
	for (const Case &c : cases) {
		SCOPED_TRACE(to_text(c.rect));
		w->update(c.only_rect, c.rect);
		// Reading the marks must also clear them: the first case marks the whole frame, yet the
		// second expects its small rectangle alone.
		EXPECT_EQ(dirty_rects(), Lines({ c.dirty }));
	}
}

TEST_F(FrameTest, UpdateMarksNothingUnderAHiddenAncestorOrWithoutSize) {
	FixedContainer *inner = make<FixedContainer>();
	Widget *w = make<Widget>();
	Widget *unsized = make<Widget>();
	box->add_frame(inner, Point(5, 5), Point(50, 50));
	box->add_frame(unsized);
	inner->add_frame(w, Point(1, 1), Point(10, 10));
	settle();
	inner->hide();
	// Hiding leaves marks of its own; they must be gone before the updates below can be shown to
	// add none.
	settle();
	// The widget's own flag stays set when its container hides, so update cannot rely on
	// is_visible alone and has to heed the ancestors too.
	ASSERT_TRUE(w->is_visible());
	w->update();
	w->update(true, Rect(0, 0, 3, 3));
	unsized->update();
	EXPECT_EQ(dirty_rects(), Lines());
	inner->show();
	settle();
	w->update();
	// The offsets add up: 5 from the inner container and 1 from the widget give 6.
	EXPECT_EQ(dirty_rects(), Lines({ "(6,6,10,10)" }));
}

TEST_F(FrameTest, AFrameStaysInItsWindowUntilItIsDetached) {
	Window *other = make<Window>(root, Window::MODE_NORMAL, Window::SIZE_NORMAL);
	Widget *w = make<Widget>();
	w->set_window(root);
	// A frame that has a window keeps it, so this call is ignored; only after the null below can
	// another window take it.
	w->set_window(other);
	EXPECT_EQ(w->get_window(), root);
	w->set_window(nullptr);
	EXPECT_EQ(w->get_window(), nullptr);
	w->set_window(other);
	EXPECT_EQ(w->get_window(), other);
	pool_delete(w);
}

TEST_F(FrameTest, AWindowWithoutRootGivesNoSkin) {
	ReportRecorder recorder;
	Window *rootless = make<Window>(nullptr, Window::MODE_NORMAL, Window::SIZE_NORMAL);
	Widget *w = make<Widget>();
	w->set_window(rootless);
	// The missing root is reported but does not stop the frame from joining the window; lookups
	// then give the same defaults as outside one.
	EXPECT_EQ(gui_messages(recorder), Lines({ "No root" }));
	EXPECT_EQ(w->get_window(), rootless);
	EXPECT_EQ(w->font(FONT_LABEL), -1);
	EXPECT_EQ(w->constant(C_LABEL_MARGIN), 0);
	EXPECT_EQ(w->color(COLOR_LABEL_FONT_SHADOW), Color(0, 0, 0));
	pool_delete(w);
	pool_delete(rootless);
}

TEST_F(FrameTest, OnlyFocusAllFramesAreInTheTabChain) {
	struct Case {
		int mode;
		bool in_chain;
	};
	const Case cases[] = { { FOCUS_NONE, false }, { FOCUS_CLICK, false }, { FOCUS_ALL, true } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.mode);
		Widget *w = make<Widget>();
		w->set_focus_mode(c.mode);
		box->add_frame(w);
		// A lone widget answers for itself: itself when it is in the chain, null otherwise,
		// whether the search starts from nothing or from the widget.
		EXPECT_EQ(w->next_in_focus(nullptr), c.in_chain ? w : nullptr);
		EXPECT_EQ(w->prev_in_focus(w), c.in_chain ? w : nullptr);
		EXPECT_EQ(box->next_in_focus(nullptr), c.in_chain ? w : nullptr);
		pool_delete(w);
	}
}

TEST_F(FrameTest, GetFocusAsksTheWindowOnlyForAFrameThatTakesFocus) {
	Probe<Widget> *none = probe<Widget>("none");
	Probe<Widget> *click = probe<Widget>("click");
	click->set_focus_mode(FOCUS_CLICK);
	box->add_frame(none);
	box->add_frame(click);
	// No focus mode was set on this frame, and by default it takes no focus, so the request never
	// shows in the window.
	none->get_focus();
	EXPECT_EQ(root->get_focused_child(), nullptr);
	click->get_focus();
	EXPECT_EQ(root->get_focused_child(), click);
	EXPECT_TRUE(click->has_focus());
	EXPECT_FALSE(none->has_focus());

	Probe<Widget> *loose = probe<Widget>("loose");
	loose->set_focus_mode(FOCUS_ALL);
	// The mode allows focus here, but there is no window to ask.
	loose->get_focus();
	EXPECT_FALSE(loose->has_focus());
	pool_delete(loose);
}

TEST_F(FrameTest, ShowAndHideOnlyActOnAChange) {
	Probe<Widget> *w = probe<Widget>("w");
	w->set_focus_mode(FOCUS_ALL);
	box->add_frame(w, Point(0, 0), Point(10, 10));
	// Focus is given before settle, so that its own event is not in the log checked below.
	root->set_focus(w);
	settle();

	w->show();
	EXPECT_EQ(events, Lines());
	w->hide();
	EXPECT_EQ(events, Lines({ "w focus_leave" })); // the focus leaves with it
	EXPECT_EQ(root->get_focused_child(), nullptr);
	events.clear();
	w->hide();
	EXPECT_EQ(events, Lines());
	w->show();
	// The update event stands alone: showing a frame again does not give it back the focus it
	// lost.
	EXPECT_EQ(events, Lines({ "w update" }));
	// Showing also asks for a layout pass, which marks the whole root frame.
	EXPECT_EQ(dirty_rects(), Lines({ "(0,0,200,100)" }));
}

TEST_F(FrameTest, AFrameIsItsOwnFarParent) {
	FixedContainer *inner = make<FixedContainer>();
	Widget *w = make<Widget>();
	box->add_frame(inner);
	inner->add_frame(w);
	EXPECT_TRUE(w->is_far_parent_of(w));
	EXPECT_TRUE(box->is_far_parent_of(w));
	EXPECT_FALSE(w->is_far_parent_of(inner));
	// Null is a valid question and is answered with false.
	EXPECT_FALSE(w->is_far_parent_of(nullptr));
}

// Checks, when the deleted signal comes, what the parent and the window
// still know of the frame.
struct DeletionWitness : public SignalTarget {
	Frame *frame = nullptr;
	Container *parent = nullptr;
	Window *window = nullptr;
	bool called = false;
	// Both flags start at the opposite of what the test expects, so a handler that never ran
	// cannot pass.
	bool parent_held_it = true;
	bool window_focused_it = false;

	void deleted() {
		called = true;
		parent_held_it = parent->is_child(frame);
		window_focused_it = window->get_focused_child() == frame;
	}
};

TEST_F(FrameTest, DestroyingTheFocusedFrameSignalsBetweenParentAndWindow) {
	Widget *w = make<Widget>();
	w->set_focus_mode(FOCUS_ALL);
	box->add_frame(w, Point(0, 0), Point(10, 10));
	root->set_focus(w);
	DeletionWitness witness;
	witness.frame = w;
	witness.parent = box;
	witness.window = root;
	w->deleted_signal.connect(Method(&witness, &DeletionWitness::deleted));

	// The frame leaves its parent first, then the signal goes out, and only then does the window
	// drop its focus. A handler therefore still finds the frame focused but no longer among the
	// parent's children.
	pool_delete(w);
	EXPECT_TRUE(witness.called);
	EXPECT_FALSE(witness.parent_held_it);
	EXPECT_TRUE(witness.window_focused_it);
	EXPECT_EQ(root->get_focused_child(), nullptr);
	EXPECT_EQ(box->first_child().frame, nullptr);
}

// Stands on the pool fixture that can refuse allocations, so the GuiTest members root, skin and
// box are not there and the test makes its own.
class FrameOverridePoolTest : public FailingPoolTest {};

TEST_F(FrameOverridePoolTest, AnOverrideThePoolRefusesKeepsTheEarlierOnes) {
	Skin skin;
	skin.set_font(5, 50);
	skin.set_font(7, 70);
	Window *window = pool_new(Window(nullptr, nullptr, &skin));
	FixedContainer *box = pool_new(FixedContainer);
	Widget *w = pool_new(Widget);
	window->set_root_frame(box);
	box->add_frame(w);

	w->add_font_override(2, 5);
	// Set to the number of allocations made so far, this makes the pool refuse from the next one
	// on; -1 ends the refusals.
	pool->fail_from = pool->allocations;
	w->add_font_override(2, 7);
	w->add_font_override(3, 7);
	pool->fail_from = -1;
	// The refused mapping of 2 to 7 leaves the one to 5 in force, hence 50. Index 3 never got a
	// mapping and reads its own slot.
	EXPECT_EQ(w->font(2), 50);
	EXPECT_EQ(w->font(3), skin.get_font(3));

	// Lookups allocate nothing.
	int before = pool->allocations;
	w->stylebox(2);
	w->font(2);
	w->bitmap(2);
	w->constant(2);
	w->color(2);
	EXPECT_EQ(pool->allocations, before);
	// The window goes while the skin it points to, a local declared before it, is still alive.
	pool_delete(window);
}

// Where the end of frames, their elements and windows is told: each after
// everything its own destructor runs (deleted_signal's handlers among it),
// children before their holders.
static Lines *gone_log = nullptr;
// The hook is handed just the object and its family name, so the log is reached through gone_log,
// which must be set before the hook is installed.
static void log_gone(const void *p_object, const char *p_family) {
	gone_log->push_back(p_family);
}

struct DeletionLogger : public SignalTarget {
	Lines *log = nullptr;
	void deleted() { log->push_back("deleted_signal"); }
};

TEST_F(FrameTest, TheEndOfFramesElementsAndWindowsIsNoticedLast) {
	Window *child = pool_new(Window(root, Window::MODE_NORMAL, Window::SIZE_NORMAL));
	FixedContainer *inner = make<FixedContainer>();
	child->set_root_frame(inner);
	Widget *w = make<Widget>();
	inner->add_frame(w);
	Lines log;
	DeletionLogger logger;
	logger.log = &log;
	w->deleted_signal.connect(Method(&logger, &DeletionLogger::deleted));

	ObjectGoneHook was = object_gone_hook;
	gone_log = &log;
	object_gone_hook = log_gone;
	pool_delete(child);
	// The hook is global and the log a local of this test: left installed, it would write to a
	// dead log at the next deletion.
	object_gone_hook = was;
	// In order: the widget's signal, the widget, the element that held it, the inner container,
	// the window.
	EXPECT_EQ(log, Lines({ "deleted_signal", "GUI::Frame", "GUI::Container::Element", "GUI::Frame", "GUI::Window" }));
}
