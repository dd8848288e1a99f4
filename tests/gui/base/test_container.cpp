#include <gtest/gtest.h>

#include <functional>

#include "gui/base/widget.h"
#include "gui/bundles/margin_group.h"
#include "gui/bundles/scroll_box.h"
#include "gui/bundles/tab_box.h"
#include "gui/bundles/window_box.h"
#include "gui/containers/box_container.h"
#include "gui/containers/center_container.h"
#include "gui/containers/fixed_container.h"
#include "gui/containers/grid_container.h"
#include "gui/containers/scroll_container.h"
#include "gui/containers/stack_container.h"
#include "tests/gui/support/gui_fixture.h"
#include "tests/support/report_recorder.h"

using namespace GUI;

// A frame whose get_parent answers none, as a script's override may.
class ForgetfulWidget : public Widget {
public:
	Container *get_parent() override { return nullptr; }
};

// A container whose create_new_element gives a chosen element, as a
// script's override may.
class GivingContainer : public FixedContainer {
public:
	Element *given = nullptr;
	Element *create_new_element() override { return given ? given : FixedContainer::create_new_element(); }
};

// The containers' shared behaviour, through the simplest of them: a fixed
// container places each child exactly where it is told.
class ContainerTest : public GuiTest {
protected:
	FixedContainer *box = nullptr;

	void SetUp() override {
		GuiTest::SetUp();
		box = fixed_root(Point(200, 100));
	}

	Frame *hit(const Point &p_pos, Point *r_local = nullptr) {
		return box->get_child_at_pos(p_pos, root->get_size(), r_local);
	}
};

TEST_F(ContainerTest, HitsReachChildrenNeverTheBackground) {
	Probe<Widget> *a = probe<Widget>("a");
	Probe<Widget> *b = probe<Widget>("b");
	box->add_frame(a, Point(10, 10), Point(30, 30));
	box->add_frame(b, Point(30, 30), Point(30, 30));
	settle();
	struct Case {
		Point pos;
		Frame *frame;
		Point local;
	};
	const Case cases[] = {
		{ Point(5, 5), nullptr, Point() }, // inside the container, on no child
		{ Point(10, 10), a, Point(0, 0) },
		{ Point(39, 39), a, Point(29, 29) }, // both: the child nearest the tail, added first, is on top
		{ Point(40, 40), b, Point(10, 10) },
		{ Point(59, 59), b, Point(29, 29) },
		{ Point(60, 60), nullptr, Point() },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(to_text(c.pos));
		Point local;
		EXPECT_EQ(hit(c.pos, &local), c.frame);
		if (c.frame) {
			EXPECT_EQ(local, c.local);
		}
	}
	// Drawn from the head: the newer child first, the older one over it.
	root->redraw_all();
	EXPECT_EQ(events, Lines({ "b draw (30,30) (30,30) (0,0,30,30)", "a draw (10,10) (30,30) (0,0,30,30)" }));
}

// A child as large as an int holds (a label with a huge shadow asks for
// that much) ends past the int's range: it is still hit where it lies.
TEST_F(ContainerTest, AChildReachingPastTheIntsRangeIsHit) {
	Probe<Widget> *huge = probe<Widget>("huge");
	box->add_frame(huge, Point(100, 60), Point(INT32_MAX, INT32_MAX));
	settle();
	struct Case {
		Point pos;
		Frame *frame;
	};
	const Case cases[] = {
		{ Point(150, 70), huge },
		{ Point(INT32_MAX, INT32_MAX), huge },
		{ Point(99, 70), nullptr },
		{ Point(150, 59), nullptr },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(to_text(c.pos));
		EXPECT_EQ(hit(c.pos), c.frame);
	}
}

TEST_F(ContainerTest, HiddenChildrenAreNotDrawnHitFocusedOrPlaced) {
	Probe<Widget> *a = probe<Widget>("a");
	Probe<Widget> *b = probe<Widget>("b");
	a->set_focus_mode(FOCUS_ALL);
	b->set_focus_mode(FOCUS_ALL);
	box->add_frame(a, Point(10, 10), Point(30, 30));
	box->add_frame(b, Point(50, 10), Point(30, 30));
	settle();
	b->hide();
	EXPECT_EQ(hit(Point(60, 20)), nullptr);
	EXPECT_EQ(box->next_in_focus(nullptr), a);
	EXPECT_EQ(box->next_in_focus(a), a); // wraps round to the only one left
	EXPECT_EQ(box->prev_in_focus(nullptr), a);
	int best = 9999999;
	EXPECT_EQ(box->find_closest_focusable_to(Point(40, 10), RIGHT, best), nullptr);
	EXPECT_EQ(box->Container::get_child_pos(b), Point());
	EXPECT_EQ(box->Container::get_child_size(b), Point());
	EXPECT_EQ(box->Container::get_child_pos(a), Point(10, 10));
	EXPECT_EQ(box->Container::get_child_size(a), Point(30, 30));
	EXPECT_EQ(b->get_global_pos(), Point());
	EXPECT_EQ(b->get_assigned_size(), Point());
	root->redraw_all();
	EXPECT_EQ(events, Lines({ "a draw (10,10) (30,30) (0,0,30,30)" }));
}

TEST_F(ContainerTest, AddingAFrameTwiceOrFromAnotherParentIsRefused) {
	ReportRecorder recorder;
	FixedContainer *other = make<FixedContainer>();
	Widget *w = make<Widget>();
	box->add_frame(other);
	other->add_frame(w, Point(1, 1));

	EXPECT_EQ(box->add_frame(w), nullptr);
	EXPECT_EQ(gui_messages(recorder), Lines({ "Child already has a parent!" }));
	recorder.clear();
	// A frame cannot be made to forget the container that lists it.
	w->set_parent(nullptr);
	EXPECT_EQ(gui_messages(recorder), Lines({ "set_parent: a frame's parent is the container that holds it (add_frame); nothing changes" }));
	recorder.clear();
	// The link itself is read: a frame that answers no parent while a
	// container lists it, as an override of get_parent may, is refused all
	// the same, by that container and by another.
	ForgetfulWidget *forgetful = make<ForgetfulWidget>();
	other->add_frame(forgetful, Point(2, 2));
	EXPECT_EQ(other->add_frame(forgetful), nullptr);
	EXPECT_EQ(box->add_frame(forgetful), nullptr);
	EXPECT_EQ(gui_messages(recorder), Lines({ "Child already has a parent!", "Child already has a parent!" }));

	// Neither attempt changed a tree.
	EXPECT_EQ(w->get_parent(), other);
	EXPECT_TRUE(other->is_child(w));
	EXPECT_FALSE(box->is_child(w));
	EXPECT_EQ(other->get_child_pos(w), Point(1, 1));
	EXPECT_EQ(box->next_child(box->first_child()).frame, nullptr);
}

TEST_F(ContainerTest, NoContainerTakesAWindowsRootFrame) {
	// Every container's add ends in the shared one, which refuses a frame a
	// window holds as its root: that window would go on drawing the frame
	// after a delete through the container.
	struct Case {
		const char *name;
		Container *holder;
		std::function<void(Frame *)> add;
	};
	FixedContainer *fixed = make<FixedContainer>();
	HBoxContainer *hbox = make<HBoxContainer>();
	GridContainer *grid = make<GridContainer>(2);
	StackContainer *stack = make<StackContainer>();
	CenterContainer *centre = make<CenterContainer>();
	ScrollContainer *scroll = make<ScrollContainer>();
	TabBox *tabs = make<TabBox>();
	MarginGroup *group = make<MarginGroup>("group");
	WindowBox *window_box = make<WindowBox>("box", false);
	ScrollBox *scroll_box = make<ScrollBox>(false);
	const Case cases[] = {
		{ "fixed", fixed, [&](Frame *f) { fixed->add_frame(f); } },
		{ "hbox", hbox, [&](Frame *f) { hbox->add_frame(f); } },
		{ "grid", grid, [&](Frame *f) { grid->add_frame(f); } },
		{ "stack", stack, [&](Frame *f) { stack->add_frame(f, true); } },
		{ "centre", centre, [&](Frame *f) { centre->set_frame(f); } },
		{ "scroll", scroll, [&](Frame *f) { scroll->set_frame(f); } },
		{ "tabs", tabs, [&](Frame *f) { tabs->add_frame("page", f); } },
		{ "group", group, [&](Frame *f) { group->add_frame(f); } },
		{ "window box", window_box, [&](Frame *f) { window_box->add_frame(f); } },
		{ "scroll box", scroll_box, [&](Frame *f) { scroll_box->set_frame(f); } },
	};
	for (const Case &c : cases)
		box->add_frame(c.holder);
	Window *child = make<Window>(root, Window::MODE_NORMAL, Window::SIZE_NORMAL);
	VBoxContainer *held = make<VBoxContainer>();
	child->set_root_frame(held);
	Probe<Widget> *inside = probe<Widget>("inside");
	held->add_frame(inside);
	child->show();
	settle();

	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ReportRecorder recorder;
		c.add(held);
		EXPECT_EQ(gui_messages(recorder), Lines({ "Child is a window's root frame!" }));
		EXPECT_EQ(held->get_window(), child);
		EXPECT_EQ(held->get_parent(), nullptr);
		EXPECT_FALSE(c.holder->is_far_parent_of(held));
	}
	// Nor does another window take it as its root.
	ReportRecorder recorder;
	Window *other = make<Window>(root, Window::MODE_NORMAL, Window::SIZE_NORMAL);
	other->set_root_frame(held);
	EXPECT_EQ(other->get_root_frame(), nullptr);
	EXPECT_EQ(recorder.count(), 1u);
	EXPECT_EQ(child->get_root_frame(), held);

	// Its delete leaves nobody drawing it.
	pool_delete(held);
	EXPECT_EQ(child->get_root_frame(), nullptr);
	root->redraw_all();
	root->check_for_updates();
	EXPECT_EQ(events, Lines());
}

TEST_F(ContainerTest, AContainerCannotHoldItsOwnTree) {
	ReportRecorder recorder;
	FixedContainer *inner = make<FixedContainer>();
	box->add_frame(inner);
	EXPECT_EQ(inner->add_frame(box), nullptr);
	EXPECT_EQ(recorder.messages(), Lines({ "Condition ' p_frame->is_far_parent_of(this) ' failed. returned: nullptr" }));
	EXPECT_EQ(box->get_parent(), nullptr);
	EXPECT_EQ(inner->first_child().frame, nullptr);
}

TEST_F(ContainerTest, RemovingAStrangerReportsAndChangesNothing) {
	ReportRecorder recorder;
	Widget *child = make<Widget>();
	Widget *stranger = make<Widget>();
	box->add_frame(child);
	box->remove_frame(stranger);
	EXPECT_EQ(gui_messages(recorder), Lines({ "Trying to delete unexisting frame" }));
	EXPECT_TRUE(box->is_child(child));
	pool_delete(stranger);
}

TEST_F(ContainerTest, DeletingAContainerDeletesItsChildrenSilently) {
	ReportRecorder recorder;
	FixedContainer *inner = make<FixedContainer>();
	Probe<Widget> *a = probe<Widget>("a");
	Probe<Widget> *b = probe<Widget>("b");
	box->add_frame(inner);
	inner->add_frame(a);
	inner->add_frame(b);
	int deleted = 0;
	struct Counter : SignalTarget {
		int *count;
		void add() { (*count)++; }
	} counter;
	counter.count = &deleted;
	a->deleted_signal.connect(Method(&counter, &Counter::add));
	b->deleted_signal.connect(Method(&counter, &Counter::add));
	pool_delete(inner);
	EXPECT_EQ(deleted, 2);
	EXPECT_EQ(recorder.count(), 0u);
	EXPECT_FALSE(box->is_child(inner));
}

// A child's deleted_signal handler that hides or shows a sibling still in
// the container being destroyed, or asks the container's minimum size, meets
// a container past its layout: nothing is laid out and the size stored
// answers.
TEST_F(ContainerTest, AChildsDeletedHandlerMayHideItsSiblingsAsTheContainerGoes) {
	struct Case {
		const char *name;
		std::function<void(Frame *, Container *)> act;
	};
	const Case cases[] = {
		{ "hide", [](Frame *p_sibling, Container *) { p_sibling->hide(); } },
		{ "show", [](Frame *p_sibling, Container *) { p_sibling->show(); } },
		{ "minimum size", [](Frame *, Container *p_box) { EXPECT_EQ(p_box->get_minimum_size(), Point(3, 4)); } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ReportRecorder recorder;
		BoxContainer *inner = make<VBoxContainer>();
		inner->set_minimum_size(Point(3, 4));
		Widget *a = make<Widget>();
		Widget *b = make<Widget>();
		if (std::string(c.name) == "show")
			a->hide();
		box->add_frame(inner, Point(0, 0), Point(50, 50));
		inner->add_frame(a);
		inner->add_frame(b);
		settle();
		struct Hider : SignalTarget {
			const Case *c;
			Frame *sibling;
			Container *box;
			int calls = 0;
			void run() {
				calls++;
				c->act(sibling, box);
			}
		} hider;
		hider.c = &c;
		// The frame added last is the first to go: its sibling is still there.
		hider.sibling = a;
		hider.box = inner;
		b->deleted_signal.connect(Method(&hider, &Hider::run));
		pool_delete(inner);
		EXPECT_EQ(hider.calls, 1);
		EXPECT_EQ(recorder.count(), 0u);
		EXPECT_FALSE(box->is_child(inner));
		settle();
	}
}

TEST_F(ContainerTest, OutsideAWindowTheMinimumSizeIsTheStoredOne) {
	FixedContainer *loose = make<FixedContainer>();
	Widget *big = make<Widget>();
	big->set_minimum_size(Point(80, 90));
	loose->add_frame(big, Point(10, 10));
	loose->set_minimum_size(Point(5, 6));
	EXPECT_EQ(loose->get_minimum_size(), Point(5, 6));
	// In a window the children count, the stored size is a floor.
	box->add_frame(loose);
	EXPECT_EQ(loose->get_minimum_size(), Point(90, 100));
	loose->set_minimum_size(Point(200, 6));
	EXPECT_EQ(loose->get_minimum_size(), Point(200, 100));
}

TEST_F(ContainerTest, TheStyleBoxMarginsOffsetAndGrowTheContent) {
	FixedContainer *framed = make<FixedContainer>();
	Widget *w = make<Widget>();
	StyleBox margins(3, Color(9, 9, 9), Color(9, 9, 9));
	margins.margins[MARGIN_LEFT] = 4;
	margins.margins[MARGIN_TOP] = 2;
	framed->set_stylebox_override(margins);
	framed->add_frame(w, Point(1, 1), Point(10, 10));
	box->add_frame(framed, Point(20, 30));
	settle();
	EXPECT_EQ(framed->get_minimum_size(), Point(11 + 4 + 3, 11 + 2 + 3));
	EXPECT_EQ(framed->Container::get_child_pos(w), Point(5, 3));
	EXPECT_EQ(w->get_global_pos(), Point(25, 33));
	EXPECT_EQ(w, box->get_child_at_pos(Point(25, 33), root->get_size(), nullptr));
	EXPECT_EQ(nullptr, box->get_child_at_pos(Point(24, 33), root->get_size(), nullptr));
}

TEST_F(ContainerTest, AClippingChildDrawsUnderItsOwnClipRectangle) {
	box->set_stylebox_override(StyleBox(0, Color(), Color())); // the root frame draws nothing itself
	for (bool clipping : { true, false }) {
		SCOPED_TRACE(clipping);
		Probe<Widget> *w = probe<Widget>("w");
		w->set_clipping(clipping);
		w->hook = [this](const std::string &p_event) {
			if (p_event == "draw")
				painter->draw_fill_rect(Point(-2, -2), Point(7, 7), Color(255, 0, 0));
		};
		box->add_frame(w, Point(3, 3), Point(3, 3));
		settle();
		root->redraw_all(Rect(0, 0, 9, 9));
		std::vector<RecordingPainter::Call> fills = painter->calls_named("draw_fill_rect");
		ASSERT_EQ(fills.size(), 1u);
		EXPECT_EQ(fills[0].local, Rect(3, 3, 3, 3));
		EXPECT_TRUE(fills[0].clipping);
		// Without its own, the child draws under the window's clip alone.
		EXPECT_EQ(fills[0].clip, clipping ? Rect(3, 3, 3, 3) : Rect(0, 0, 9, 9));
		// Both stacks are back where the window left them.
		EXPECT_EQ(painter->calls.back().text(), "set_clip_rect false (0,0,0,0)");
		pool_delete(w);
	}
}

TEST_F(ContainerTest, AChildIsDrawnOnlyWhereItIsExposed) {
	Probe<Widget> *a = probe<Widget>("a");
	Probe<Widget> *b = probe<Widget>("b");
	box->add_frame(a, Point(0, 0), Point(10, 10));
	box->add_frame(b, Point(20, 0), Point(10, 10));
	settle();
	struct Case {
		Rect exposed;
		Lines drawn;
	};
	const Case cases[] = {
		{ Rect(5, 5, 20, 2), { "b draw (20,0) (10,10) (0,5,5,2)", "a draw (0,0) (10,10) (5,5,5,2)" } },
		{ Rect(10, 0, 10, 10), {} }, // touches both, exposes nothing of either
		{ Rect(29, 9, 1, 1), { "b draw (20,0) (10,10) (9,9,1,1)" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(to_text(c.exposed));
		events.clear();
		root->redraw_all(c.exposed);
		EXPECT_EQ(events, c.drawn);
	}
}

TEST_F(ContainerTest, TheArrowSearchTakesTheNearestFrameWhollyOnThatSide) {
	// A 3 x 3 grid of 10 x 10 focusable frames, 10 apart, around (25, 25).
	Widget *cells[3][3];
	for (int row = 0; row < 3; row++) {
		for (int column = 0; column < 3; column++) {
			cells[row][column] = make<Widget>();
			cells[row][column]->set_focus_mode(FOCUS_ALL);
			box->add_frame(cells[row][column], Point(20 * column, 20 * row), Point(10, 10));
		}
	}
	// A wide frame that overlaps the row of the centre cell.
	Widget *bar = make<Widget>();
	bar->set_focus_mode(FOCUS_ALL);
	box->add_frame(bar, Point(70, 15), Point(20, 20));
	settle();
	struct Case {
		Point from;
		int direction;
		Frame *found;
	};
	const Case cases[] = {
		{ Point(20, 20), UP, cells[0][1] },
		{ Point(20, 20), LEFT, cells[1][0] },
		{ Point(20, 30), DOWN, cells[2][1] },
		{ Point(30, 20), RIGHT, cells[1][2] },
		{ Point(50, 20), RIGHT, bar },
		// The bar is nearest, but its bottom edge lies below the search
		// point: it overlaps the line and is no candidate.
		{ Point(60, 34), UP, cells[1][2] },
		// Equal distances: the first met from the head, the newer frame.
		{ Point(10, 50), UP, cells[2][1] },
		{ Point(0, 0), UP, nullptr },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(to_text(c.from) + " " + to_text(Direction(c.direction)));
		int best = 9999999;
		EXPECT_EQ(box->find_closest_focusable_to(c.from, c.direction, best), c.found);
	}
}

// An element another container lists would be freed twice: a container
// given one refuses the frame, and both lists stay as they were.
TEST_F(ContainerTest, AnElementAnotherContainerListsIsRefused) {
	ReportRecorder recorder;
	Widget *held = make<Widget>();
	Container::Element *element = box->add_frame(held);
	ASSERT_NE(element, nullptr);
	GivingContainer *giving = make<GivingContainer>();
	giving->given = element;
	Widget *w = make<Widget>();
	EXPECT_EQ(giving->add_frame(w), nullptr);
	EXPECT_EQ(gui_messages(recorder), Lines({ "create_new_element gave an element another container holds" }));
	EXPECT_EQ(w->get_parent(), nullptr);
	EXPECT_EQ(giving->first_child().frame, nullptr);
	EXPECT_EQ(element->frame, held);
	EXPECT_TRUE(box->is_child(held));
	pool_delete(w);
	pool_delete(giving);
}
