#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "gui/base/widget.h"
#include "gui/containers/fixed_container.h"
#include "os/keyboard.h"
#include "tests/gui/support/gui_fixture.h"
#include "tests/support/report_recorder.h"

using namespace GUI;

// Counts the emissions of the signals it is connected to.
struct SignalCounter : public SignalTarget {
	int count = 0;
	void add() { count++; }
};

// Writes the keys a window did not use into a log, under the window's name.
struct KeyWitness : public SignalTarget {
	Lines *log = nullptr;
	std::string name;

	void key(unsigned long p_unicode, unsigned long p_code, bool p_pressed, bool p_echo, int p_mask) {
		log->push_back(name + " unhandled " + std::to_string(p_unicode) + " " + std::to_string(p_code) + " " +
				std::to_string(p_pressed) + " " + std::to_string(p_echo) + " " + std::to_string(p_mask));
	}
	void watch(Window *p_window, Lines *p_log, const std::string &p_name) {
		log = p_log;
		name = p_name;
		p_window->key_unhandled_signal.connect(Method5<unsigned long, unsigned long, bool, bool, int>(this, &KeyWitness::key));
	}
};

class WindowTest : public GuiTest {
protected:
	FixedContainer *box = nullptr;

	void SetUp() override {
		GuiTest::SetUp();
		box = fixed_root(Point(200, 100));
	}

	// A child window of p_parent with a fixed container as root frame.
	Window *child_window(Window *p_parent, int p_mode, int p_size_mode, const Point &p_pos, const Point &p_size) {
		Window *w = make<Window>(p_parent, p_mode, p_size_mode);
		w->set_root_frame(make<FixedContainer>());
		w->set_pos(p_pos);
		w->set_size(p_size);
		return w;
	}
};

static Rect rect_of(const std::string &p_text) {
	Rect r;
	sscanf(p_text.c_str(), "(%d,%d,%d,%d)", &r.pos.x, &r.pos.y, &r.size.x, &r.size.y);
	return r;
}

TEST_F(WindowTest, DirtyRectanglesThatTouchMerge) {
	struct Case {
		std::vector<Rect> updates;
		Lines dirty; // from the head of the list
	};
	const Case cases[] = {
		{ { Rect(0, 0, 10, 10), Rect(10, 0, 10, 10) }, { "(0,0,20,10)" } }, // sharing an edge
		{ { Rect(0, 0, 10, 10), Rect(2, 2, 3, 3) }, { "(0,0,10,10)" } }, // inside
		{ { Rect(0, 0, 10, 10), Rect(20, 0, 5, 5) }, { "(20,0,5,5)", "(0,0,10,10)" } },
		{ { Rect(2, 2, 3, 3), Rect(0, 0, 10, 10) }, { "(0,0,10,10)" } }, // around
		// The bridge merges with one, and the grown box with the other.
		{ { Rect(0, 0, 5, 5), Rect(20, 0, 5, 5), Rect(5, 0, 15, 1) }, { "(0,0,25,5)" } },
		{ { Rect(3, 3, 0, 0) }, { "(3,3,0,0)" } }, // no area, kept all the same
		{ { Rect(11, 0, 1, 1), Rect(0, 0, 10, 10) }, { "(0,0,10,10)", "(11,0,1,1)" } }, // a pixel apart
	};
	settle();
	for (const Case &c : cases) {
		SCOPED_TRACE(c.dirty.front());
		for (const Rect &r : c.updates)
			root->update(r);
		EXPECT_EQ(dirty_rects(), c.dirty);
	}
}

TEST_F(WindowTest, NoTwoDirtyRectanglesEverOverlapOrTouch) {
	settle();
	unsigned seed = 12345;
	auto next = [&seed](int p_range) {
		seed = seed * 1103515245u + 12345u;
		return int((seed >> 16) % unsigned(p_range));
	};
	for (int i = 0; i < 300; i++)
		root->update(Rect(next(190), next(90), next(12), next(12)));
	Lines dirty = dirty_rects();
	ASSERT_FALSE(dirty.empty());
	for (size_t a = 0; a < dirty.size(); a++) {
		for (size_t b = a + 1; b < dirty.size(); b++)
			EXPECT_FALSE(rect_of(dirty[a]).intersects_with(rect_of(dirty[b]))) << dirty[a] << " " << dirty[b];
	}
	EXPECT_EQ(dirty_rects(), Lines()); // drained
}

TEST_F(WindowTest, UpdatesOfChildWindowsLandInRootCoordinates) {
	Window *child = child_window(root, Window::MODE_NORMAL, Window::SIZE_NORMAL, Point(50, 20), Point(30, 30));
	Window *grandchild = child_window(child, Window::MODE_NORMAL, Window::SIZE_NORMAL, Point(5, 5), Point(10, 10));
	settle();
	grandchild->update(Rect(1, 1, 2, 2));
	EXPECT_EQ(dirty_rects(), Lines({ "(56,26,2,2)" }));
	child->set_no_local_updates(true);
	child->update(Rect(1, 1, 2, 2));
	grandchild->update(Rect(1, 1, 2, 2)); // only the window's own flag counts
	EXPECT_EQ(dirty_rects(), Lines({ "(56,26,2,2)" }));
	root->set_no_local_updates(true);
	grandchild->update(Rect(1, 1, 2, 2));
	EXPECT_EQ(dirty_rects(), Lines());
}

TEST_F(WindowTest, SizeNeverFallsBelowTheRootFramesMinimum) {
	struct Case {
		bool no_stretch;
		Point asked;
		Point size;
	};
	const Case cases[] = {
		{ false, Point(100, 100), Point(100, 100) },
		{ false, Point(10, 10), Point(50, 40) },
		{ false, Point(0, 60), Point(50, 60) }, // 0 asks for the minimum
		{ true, Point(100, 100), Point(50, 40) },
		{ true, Point(10, 10), Point(50, 40) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(to_text(c.asked));
		Window *w = make<Window>(root, Window::MODE_NORMAL, Window::SIZE_NORMAL);
		w->set_no_stretch_root_frames(c.no_stretch);
		FixedContainer *frame = make<FixedContainer>();
		Widget *content = make<Widget>();
		content->set_minimum_size(Point(50, 40));
		frame->add_frame(content);
		w->set_root_frame(frame);
		w->set_size(c.asked);
		EXPECT_EQ(w->get_size(), c.size);
		EXPECT_EQ(frame->get_size_cache(), c.size);
		pool_delete(w);
	}
}

TEST_F(WindowTest, SetSizeMarksTheOldAndNewAreasOnce) {
	Window *bare = make<Window>(root, Window::MODE_NORMAL, Window::SIZE_NORMAL);
	bare->set_pos(Point(10, 10));
	settle();
	bare->set_size(Point(40, 40)); // no root frame: stored, nothing marked
	EXPECT_EQ(bare->get_size(), Point(40, 40));
	EXPECT_EQ(dirty_rects(), Lines());

	Window *w = child_window(root, Window::MODE_NORMAL, Window::SIZE_NORMAL, Point(100, 50), Point(20, 30));
	settle();
	w->set_size(Point(30, 10));
	EXPECT_EQ(dirty_rects(), Lines({ "(100,50,30,30)" }));
	w->set_size(Point(30, 10)); // unchanged
	EXPECT_EQ(dirty_rects(), Lines());
	w->set_pos(Point(0, 0));
	EXPECT_EQ(dirty_rects(), Lines({ "(0,0,30,10)", "(100,50,30,10)" }));
}

TEST_F(WindowTest, ModesDecideVisibilityAndWhichWindowIsActive) {
	Window *normal = child_window(root, Window::MODE_NORMAL, Window::SIZE_NORMAL, Point(100, 0), Point(50, 50));
	Window *modal = child_window(root, Window::MODE_MODAL, Window::SIZE_NORMAL, Point(0, 0), Point(50, 50));
	Window *popup = child_window(root, Window::MODE_POPUP, Window::SIZE_NORMAL, Point(0, 0), Point(50, 50));
	EXPECT_TRUE(normal->is_visible());
	EXPECT_FALSE(modal->is_visible());
	EXPECT_FALSE(popup->is_visible());
	KeyWitness witnesses[4];
	witnesses[0].watch(root, &events, "root");
	witnesses[1].watch(normal, &events, "normal");
	witnesses[2].watch(modal, &events, "modal");
	witnesses[3].watch(popup, &events, "popup");
	// The window a key reaches is the active one: none has a focus frame,
	// so the key is announced there.
	auto active = [this]() {
		events.clear();
		root->key(0, KEY_F1, true, false, 0);
		return events.size() == 1 ? events[0].substr(0, events[0].find(' ')) : std::string("?");
	};
	EXPECT_EQ(active(), "root");

	modal->show();
	EXPECT_EQ(active(), "modal");
	popup->show();
	EXPECT_EQ(active(), "popup");
	popup->hide(); // back to the new top of the stack
	EXPECT_EQ(active(), "modal");
	modal->hide(); // an empty stack: to the parent
	EXPECT_EQ(active(), "root");
	modal->show();
	modal->show(); // shown already: nothing happens, nothing is pushed twice
	modal->hide();
	EXPECT_EQ(active(), "root");

	// A press outside a popup closes it and activates the window it hit; a
	// normal window stays active when hidden.
	popup->show();
	root->mouse_button(Point(110, 10), BUTTON_LEFT, true, 0);
	root->mouse_button(Point(110, 10), BUTTON_LEFT, false, 0);
	EXPECT_FALSE(popup->is_visible());
	EXPECT_EQ(active(), "normal");
	normal->hide();
	EXPECT_EQ(active(), "normal");
}

TEST_F(WindowTest, DestroyingAWindowHandsTheEventsBackUpTheTree) {
	Window *dialog = child_window(root, Window::MODE_NORMAL, Window::SIZE_NORMAL, Point(0, 0), Point(50, 50));
	Window *popup = child_window(dialog, Window::MODE_POPUP, Window::SIZE_NORMAL, Point(0, 0), Point(20, 20));
	KeyWitness witness;
	witness.watch(root, &events, "root");
	popup->show();
	// The popup goes with its parent; the events go to the popup's parent
	// first, then, as that goes too, to the root.
	pool_delete(dialog);
	root->key(0, KEY_F1, true, false, 0);
	EXPECT_EQ(events, Lines({ "root unhandled 0 195 1 0 0" }));
}

TEST_F(WindowTest, SizeModesPlaceWindowsOnTheDisplayWhenShown) {
	painter->set_display_size(Point(300, 200));
	struct Case {
		int size_mode;
		Point pos;
		Point size;
		Point placed_pos;
		Point placed_size;
	};
	const Case cases[] = {
		{ Window::SIZE_NORMAL, Point(-10, 180), Point(50, 40), Point(0, 160), Point(50, 40) },
		{ Window::SIZE_NORMAL, Point(290, -5), Point(50, 40), Point(250, 0), Point(50, 40) },
		{ Window::SIZE_NORMAL, Point(20, 20), Point(50, 40), Point(20, 20), Point(50, 40) },
		// Centred at the root frame's minimum (30 x 21), rounding down.
		{ Window::SIZE_CENTER, Point(5, 5), Point(80, 80), Point(135, 89), Point(30, 21) },
		{ Window::SIZE_TOPLEVEL_CENTER, Point(5, 5), Point(10, 10), Point(37, 25), Point(225, 150) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(to_text(c.placed_pos));
		Window *w = child_window(root, Window::MODE_MODAL, c.size_mode, c.pos, c.size);
		Widget *content = make<Widget>();
		content->set_minimum_size(Point(30, 21));
		static_cast<FixedContainer *>(w->get_root_frame())->add_frame(content);
		w->show();
		EXPECT_EQ(w->get_global_pos(), c.placed_pos);
		EXPECT_EQ(w->get_size(), c.placed_size);
		pool_delete(w);
	}
}

TEST_F(WindowTest, AWindowInsideAMovedParentIsCentredOnTheDisplay) {
	painter->set_display_size(Point(300, 200));
	Window *parent = child_window(root, Window::MODE_NORMAL, Window::SIZE_NORMAL, Point(40, 30), Point(100, 100));
	Window *dialog = child_window(parent, Window::MODE_MODAL, Window::SIZE_CENTER, Point(0, 0), Point(1, 1));
	dialog->show();
	EXPECT_EQ(dialog->get_global_pos(), Point(150, 100));
	EXPECT_EQ(dialog->get_size(), Point(0, 0));
}

// A script may place windows anywhere an int reaches: a window of a root
// at the int's lowest edge stays within an int as it is moved back onto
// the display, one pixel short of it.
TEST_F(WindowTest, AWindowPlacedAtTheIntsEdgeIsHeldThere) {
	painter->set_display_size(Point(300, 200));
	root->set_pos(Point(INT32_MIN, INT32_MIN));
	Window *w = child_window(root, Window::MODE_NORMAL, Window::SIZE_NORMAL, Point(INT32_MAX, INT32_MAX), Point(10, 10));
	EXPECT_EQ(w->get_global_pos(), Point(-1, -1));
	w->skin_changed(); // places the window again
	EXPECT_EQ(w->get_pos(), Point(INT32_MAX, INT32_MAX));
	EXPECT_EQ(w->get_global_pos(), Point(-1, -1));
}

TEST_F(WindowTest, UpdateSignalRunsOnceAndFrameSignalEveryTime) {
	SignalCounter once;
	SignalCounter every;
	root->update_signal.connect(Method(&once, &SignalCounter::add));
	root->frame_signal.connect(Method(&every, &SignalCounter::add));
	root->check_for_updates();
	root->check_for_updates();
	root->check_for_updates();
	EXPECT_EQ(once.count, 1);
	EXPECT_EQ(every.count, 3);
	EXPECT_EQ(root->update_signal.get_connection_count(), 0);
}

// A handler of the update or frame signal may delete the window that
// calls it (a script's handler often does): the window touches nothing of
// itself afterwards (the sanitizer build sees any use of the freed window).
class WindowDeleter : public SignalTarget {
public:
	Window *window = nullptr;
	void delete_window() {
		pool_delete(window);
		window = nullptr;
	}
};

TEST_F(WindowTest, AHandlerMayDeleteTheWindowThatCallsIt) {
	for (bool from_frame : { false, true }) {
		SCOPED_TRACE(from_frame ? "frame signal" : "update signal");
		ReportRecorder recorder;
		WindowDeleter deleter;
		deleter.window = child_window(root, Window::MODE_NORMAL, Window::SIZE_NORMAL, Point(0, 0), Point(10, 10));
		Signal<Method> &signal = from_frame ? deleter.window->frame_signal : deleter.window->update_signal;
		signal.connect(Method(&deleter, &WindowDeleter::delete_window));
		deleter.window->check_for_updates();
		EXPECT_EQ(deleter.window, nullptr);
		root->check_for_updates(); // the root goes on without it
	}
}

TEST_F(WindowTest, AChildWindowIsNoRootForUpdates) {
	ReportRecorder recorder;
	Window *child = child_window(root, Window::MODE_NORMAL, Window::SIZE_NORMAL, Point(0, 0), Point(10, 10));
	SignalCounter once;
	SignalCounter every;
	child->update_signal.connect(Method(&once, &SignalCounter::add));
	child->frame_signal.connect(Method(&every, &SignalCounter::add));
	settle();
	child->update(Rect(0, 0, 5, 5));
	child->check_for_updates();
	EXPECT_EQ(once.count, 1);
	EXPECT_EQ(every.count, 1);
	EXPECT_EQ(gui_messages(recorder), Lines({ "Not Root!" }));
	EXPECT_EQ(painter->calls_to("update_screen_rect"), Lines()); // the root still holds it
	EXPECT_EQ(dirty_rects(), Lines({ "(0,0,5,5)" }));
}

// Asks for another layout pass every time it is laid out.
struct RestlessWidget : public Widget {
	int resizes = 0;
	void resize(const Point &p_size) override {
		resizes++;
		get_window()->set_tree_size_changed();
	}
};

TEST_F(WindowTest, LayoutTakesAtMostTwoRoundsPerWindow) {
	RestlessWidget *restless = make<RestlessWidget>();
	box->add_frame(restless);
	Window *child = child_window(root, Window::MODE_NORMAL, Window::SIZE_NORMAL, Point(0, 0), Point(10, 10));
	RestlessWidget *other = make<RestlessWidget>();
	static_cast<FixedContainer *>(child->get_root_frame())->add_frame(other);
	root->check_for_updates();
	// Two rounds, each laying the root frame out twice; what the second
	// round asks for is dropped with the pass.
	EXPECT_EQ(restless->resizes, 4);
	EXPECT_EQ(other->resizes, 4);
	restless->resizes = 0;
	other->resizes = 0;
	root->check_for_updates();
	EXPECT_EQ(restless->resizes, 0);
	EXPECT_EQ(other->resizes, 0);
	// A hidden window is skipped, with its children.
	child->hide();
	restless->check_minimum_size();
	other->check_minimum_size();
	root->check_for_updates();
	EXPECT_EQ(restless->resizes, 4);
	EXPECT_EQ(other->resizes, 0);
}

TEST_F(WindowTest, LayoutOfAGrownRootFrameGrowsTheWindow) {
	Widget *w = make<Widget>();
	box->add_frame(w, Point(0, 0), Point(10, 10));
	settle();
	w->set_minimum_size(Point(300, 20));
	w->check_minimum_size();
	// The window takes the minimum in both directions.
	EXPECT_EQ(dirty_rects(), Lines({ "(0,0,300,100)" }));
	EXPECT_EQ(root->get_size(), Point(300, 20));
	EXPECT_EQ(box->Container::get_child_size(w), Point(300, 20));
}

TEST_F(WindowTest, SetFocusMovesTheFocusWhateverTheFocusMode) {
	Probe<Widget> *a = probe<Widget>("a");
	Probe<Widget> *b = probe<Widget>("b");
	b->set_focus_mode(FOCUS_NONE);
	box->add_frame(a);
	box->add_frame(b);
	Window *other = child_window(root, Window::MODE_NORMAL, Window::SIZE_NORMAL, Point(0, 0), Point(10, 10));
	Probe<Widget> *stranger = probe<Widget>("stranger");
	static_cast<FixedContainer *>(other->get_root_frame())->add_frame(stranger);
	Probe<Widget> *loose = probe<Widget>("loose");
	settle();

	root->set_focus(a);
	root->set_focus(b); // FOCUS_NONE: given all the same
	root->set_focus(b); // the same frame again
	EXPECT_EQ(events, Lines({ "a focus_enter", "a update", "a focus_leave", "a update", "b focus_enter", "b update",
							  "b focus_leave", "b update", "b focus_enter", "b update" }));
	events.clear();
	root->set_focus(stranger); // of another window
	root->set_focus(loose); // of none
	root->clear_focus();
	EXPECT_EQ(events, Lines());
	EXPECT_EQ(root->get_focused_child(), b);
	root->set_focus(nullptr);
	EXPECT_EQ(events, Lines({ "b focus_leave", "b update" }));
	EXPECT_EQ(root->get_focused_child(), nullptr);
	pool_delete(loose);
}

TEST_F(WindowTest, MarkingDirtyWhileDrawingIsRefused) {
	ReportRecorder recorder;
	Probe<Widget> *w = probe<Widget>("w");
	box->add_frame(w, Point(0, 0), Point(10, 10));
	w->hook = [w](const std::string &p_event) {
		if (p_event == "draw")
			w->update(false, Rect());
	};
	root->check_for_updates();
	EXPECT_EQ(gui_messages(recorder), Lines({ "update rect list locked" }));
	EXPECT_EQ(dirty_rects(), Lines()); // the refused rectangle is not kept
}

// A script's draw override may raise a Lua error, which unwinds through
// check_for_updates as a C++ exception: the dirty list is unlocked all the
// same, and the window goes on taking updates and drawing them.
TEST_F(WindowTest, AnErrorInADrawLeavesTheDirtyListOpen) {
	struct DrawError {};
	ReportRecorder recorder;
	Probe<Widget> *a = probe<Widget>("a");
	Probe<Widget> *b = probe<Widget>("b");
	box->add_frame(a, Point(0, 0), Point(10, 10));
	box->add_frame(b, Point(50, 0), Point(10, 10));
	settle();
	bool raise = true;
	a->hook = [&raise](const std::string &p_event) {
		if (p_event == "draw" && raise) {
			raise = false;
			throw DrawError();
		}
	};
	a->update(false, Rect());
	EXPECT_THROW(root->check_for_updates(), DrawError);
	b->update(false, Rect());
	EXPECT_EQ(gui_messages(recorder), Lines());
	events.clear();
	root->check_for_updates();
	EXPECT_NE(std::find(events.begin(), events.end(), "b draw (50,0) (10,10) (0,0,10,10)"), events.end()) << ::testing::PrintToString(events);
}

TEST_F(WindowTest, SetRootFrameTwiceKeepsTheFirst) {
	ReportRecorder recorder;
	FixedContainer *second = make<FixedContainer>();
	root->set_root_frame(second);
	EXPECT_EQ(root->get_root_frame(), box);
	EXPECT_EQ(second->get_window(), nullptr);
	EXPECT_EQ(recorder.count(), 0u);
	pool_delete(second);
	// A frame another tree holds is not taken either.
	Window *child = make<Window>(root, Window::MODE_NORMAL, Window::SIZE_NORMAL);
	FixedContainer *held = make<FixedContainer>();
	box->add_frame(held);
	child->set_root_frame(held);
	EXPECT_EQ(child->get_root_frame(), nullptr);
	EXPECT_EQ(recorder.messages(), Lines({ "Condition ' p_frame->get_parent() || p_frame->get_window() ' failed." }));
}

TEST_F(WindowTest, RedrawAllDrawsAtOnceWithoutTheDirtyList) {
	Probe<Widget> *w = probe<Widget>("w");
	box->add_frame(w, Point(10, 10), Point(20, 20));
	settle();
	root->redraw_all();
	EXPECT_EQ(events, Lines({ "w draw (10,10) (20,20) (0,0,20,20)" }));
	events.clear();
	root->redraw_all(Rect(15, 15, 2, 3));
	EXPECT_EQ(events, Lines({ "w draw (10,10) (20,20) (5,5,2,3)" }));
	EXPECT_EQ(painter->calls_to("update_screen_rect"), Lines());
	EXPECT_EQ(dirty_rects(), Lines());
}

TEST_F(WindowTest, ChildWindowsAreDrawnOverTheirParentsInStackingOrder) {
	Probe<Widget> *under = probe<Widget>("root");
	box->add_frame(under, Point(0, 0), Point(200, 100));
	Window *first = child_window(root, Window::MODE_NORMAL, Window::SIZE_NORMAL, Point(10, 10), Point(20, 20));
	Window *second = child_window(root, Window::MODE_NORMAL, Window::SIZE_NORMAL, Point(15, 15), Point(20, 20));
	Probe<Widget> *a = probe<Widget>("first");
	Probe<Widget> *b = probe<Widget>("second");
	static_cast<FixedContainer *>(first->get_root_frame())->add_frame(a, Point(0, 0), Point(20, 20));
	static_cast<FixedContainer *>(second->get_root_frame())->add_frame(b, Point(0, 0), Point(20, 20));
	settle();
	root->update(Rect(16, 16, 2, 2));
	root->check_for_updates();
	// A new window lies below its older siblings until raised.
	EXPECT_EQ(events, Lines({ "root draw (0,0) (200,100) (16,16,2,2)", "second draw (15,15) (20,20) (1,1,2,2)",
							  "first draw (10,10) (20,20) (6,6,2,2)" }));
	events.clear();
	second->raise();
	root->update(Rect(16, 16, 2, 2));
	root->check_for_updates();
	EXPECT_EQ(events, Lines({ "root draw (0,0) (200,100) (16,16,2,2)", "first draw (10,10) (20,20) (6,6,2,2)",
							  "second draw (15,15) (20,20) (1,1,2,2)" }));
}

TEST_F(WindowTest, SkinChangesReachEveryFrameAndWindow) {
	Probe<Widget> *a = probe<Widget>("a");
	box->add_frame(a);
	Window *child = child_window(root, Window::MODE_NORMAL, Window::SIZE_NORMAL, Point(0, 0), Point(10, 10));
	Probe<Widget> *b = probe<Widget>("b");
	static_cast<FixedContainer *>(child->get_root_frame())->add_frame(b);
	SignalCounter root_changed;
	SignalCounter child_changed;
	root->skin_changed_signal.connect(Method(&root_changed, &SignalCounter::add));
	child->skin_changed_signal.connect(Method(&child_changed, &SignalCounter::add));
	root->skin_changed();
	EXPECT_EQ(events, Lines({ "a skin_changed", "b skin_changed" }));
	EXPECT_EQ(root_changed.count, 1);
	EXPECT_EQ(child_changed.count, 1);
}

class TooltipTest : public WindowTest {
protected:
	FontID font = INVALID_FONT_ID;

	// A tooltip font of height 8 with 'h' and 'i', 4 wide each.
	void SetUp() override {
		WindowTest::SetUp();
		BitmapID glyphs = painter->create_bitmap(Point(8, 8), MODE_ALPHA_MASK, true);
		font = painter->create_font(8, 6);
		painter->font_add_char(font, 'h', glyphs, Rect(0, 0, 4, 8), 0);
		painter->font_add_char(font, 'i', glyphs, Rect(4, 0, 4, 8), 0);
		skin->set_font(FONT_TOOLTIP, font);
	}

	// The rectangle the tooltip's text was drawn in, empty when it was not.
	Rect text_drawn() {
		painter->calls.clear();
		root->check_for_updates();
		std::vector<RecordingPainter::Call> glyphs = painter->calls_named("draw_bitmap");
		return glyphs.empty() ? Rect() : glyphs.front().local;
	}
};

TEST_F(TooltipTest, ShowsOnceAfterTheMouseRestsAndHidesWhenItLeavesTheFrame) {
	FixedContainer *panel = make<FixedContainer>();
	Widget *plain = make<Widget>();
	Widget *quiet = make<Widget>();
	box->add_frame(panel, Point(0, 0), Point(100, 100));
	box->add_frame(plain, Point(150, 0), Point(50, 50));
	panel->add_frame(quiet, Point(0, 0), Point(100, 100));
	panel->set_tooltip("hi"); // asked through the frame under the mouse
	settle();

	root->mouse_motion(Point(40, 30), Point(1, 1), 0);
	timer->advance(250);
	EXPECT_EQ(text_drawn(), Rect());
	timer->advance(250);
	// Label 14 x 14 (text 8 x 8 and margins of 3) in a box with a 1-pixel
	// border, 10 pixels below and right of the mouse.
	EXPECT_EQ(text_drawn(), Rect(51, 41, 14, 14));
	EXPECT_EQ(painter->calls_to("update_screen_rect").front(), "(50,40,16,16)");
	timer->advance(1000);
	root->update(Rect(50, 40, 16, 16));
	EXPECT_EQ(text_drawn(), Rect(51, 41, 14, 14)); // still there, not shown again
	EXPECT_EQ(painter->calls_to("update_screen_rect"), Lines({ "(50,40,16,16)" }));

	// Moving within the frame keeps it; leaving the frame hides it.
	root->mouse_motion(Point(41, 30), Point(1, 0), 0);
	EXPECT_EQ(text_drawn(), Rect());
	root->update(Rect(50, 40, 16, 16));
	EXPECT_EQ(text_drawn(), Rect(51, 41, 14, 14));
	root->mouse_motion(Point(160, 10), Point(119, -20), 0);
	EXPECT_EQ(text_drawn(), Rect());
	EXPECT_EQ(painter->calls_to("update_screen_rect"), Lines({ "(50,40,16,16)" }));
	timer->advance(500);
	EXPECT_EQ(text_drawn(), Rect()); // no tooltip there
}

TEST_F(TooltipTest, AFrameDestroyedWhileShowingItsTooltipIsForgotten) {
	Widget *w = make<Widget>();
	Widget *other = make<Widget>();
	w->set_tooltip("hi");
	box->add_frame(w, Point(0, 0), Point(100, 100));
	box->add_frame(other, Point(100, 0), Point(100, 100));
	settle();
	root->mouse_motion(Point(40, 30), Point(1, 1), 0);
	timer->advance(500);
	ASSERT_EQ(text_drawn(), Rect(51, 41, 14, 14));
	pool_delete(w);
	root->mouse_motion(Point(140, 30), Point(100, 0), 0);
	EXPECT_EQ(text_drawn(), Rect());
	EXPECT_EQ(painter->calls_to("update_screen_rect"), Lines({ "(50,40,16,16)" }));
	timer->advance(500);
	EXPECT_EQ(text_drawn(), Rect());
}

TEST_F(WindowTest, DestroyingTheRootStopsItsTooltipTimer) {
	ASSERT_EQ(timer->active_count(), 1);
	GUI::TimerID tooltip_timer = 0;
	EXPECT_EQ(timer->get_interval(tooltip_timer), 250);
	pool_delete(root);
	root = nullptr;
	EXPECT_EQ(timer->removed, std::vector<GUI::TimerID>({ tooltip_timer }));
	EXPECT_EQ(timer->active_count(), 0);
	timer->advance(1000); // would call into the freed window
}

TEST_F(WindowTest, ARootWithoutTimerHasNoTooltipTimer) {
	Window *quiet = make<Window>(painter, nullptr, skin);
	EXPECT_EQ(timer->active_count(), 1); // the fixture's root alone
	pool_delete(quiet);
	timer->refuse = true;
	Window *refused = make<Window>(painter, timer, skin);
	pool_delete(refused);
	EXPECT_EQ(timer->removed, std::vector<GUI::TimerID>());
}

TEST_F(WindowTest, ServicesOfAWindowWithoutRootAreReportedMissing) {
	ReportRecorder recorder;
	Window *rootless = make<Window>(nullptr, Window::MODE_NORMAL, Window::SIZE_NORMAL);
	EXPECT_EQ(rootless->get_painter(), nullptr);
	EXPECT_EQ(rootless->get_timer(), nullptr);
	EXPECT_EQ(rootless->get_skin(), nullptr);
	EXPECT_EQ(gui_messages(recorder), Lines({ "No root", "No root", "No root" }));
	EXPECT_EQ(root->get_painter(), painter);
	EXPECT_EQ(root->get_timer(), timer);
	Window *child = make<Window>(root, Window::MODE_NORMAL, Window::SIZE_NORMAL);
	EXPECT_EQ(child->get_skin(), skin);
	EXPECT_EQ(child->get_root(), root);
	EXPECT_EQ(child->get_parent(), root);
	pool_delete(rootless);
}
