/*
 * Exercises containers with simple placement rules: fixed positions, one centred or stretched
 * child, and a stack showing one page at a time. Sizes are checked from both sides, as the minimum
 * a container asks for and as the rectangles it hands out. For the stack, a witness connected to
 * its signal records the announced indices, so the tests can tell a silent change of page from an
 * announced one. Frames refused by a container keep their old parent or none, and those without
 * one are deleted by the test.
 */
#include <gtest/gtest.h>

#include "gui/base/widget.h"
#include "gui/containers/center_container.h"
#include "gui/containers/fixed_container.h"
#include "gui/containers/stack_container.h"
#include "tests/gui/support/gui_fixture.h"
#include "tests/support/report_recorder.h"

using namespace GUI;

class SmallContainerTest : public GuiTest {
protected:
	Widget *widget(const Point &p_min) {
		Widget *w = make<Widget>();
		w->set_minimum_size(p_min);
		return w;
	}
};

TEST_F(SmallContainerTest, AFixedChildGetsAtLeastItsMinimumSize) {
	FixedContainer *box = make<FixedContainer>();
	Widget *small = widget(Point(10, 20));
	Widget *hidden = widget(Point(0, 0));
	box->add_frame(small, Point(5, 5), Point(15, 3));
	// This child's far corner is (40 + 1, 2 + 50) = (41,52), beyond the other's (20,25), so it
	// decides the minimum size.
	box->add_frame(hidden, Point(40, 2), Point(1, 50));
	hidden->hide();
	root->set_root_frame(box);
	// The far corner of every child, the hidden one included.
	EXPECT_EQ(box->get_minimum_size(), Point(41, 52));
	box->resize_tree(Point(1, 1)); // the size given is not used
	// The qualified calls reach the base class's version and give the rectangle from the layout,
	// where the height 3 was raised to the minimum of 20. The unqualified call gives the stored
	// request.
	EXPECT_EQ(box->Container::get_child_pos(small), Point(5, 5));
	EXPECT_EQ(box->Container::get_child_size(small), Point(15, 20));
	EXPECT_EQ(box->get_child_size(small), Point(15, 3)); // what was stored
	EXPECT_EQ(hidden->get_size_cache(), Point(1, 50));

	Widget *stranger = widget(Point());
	// Setting a position or size for a frame that is not a child is ignored: neither the minimum
	// nor a later lookup shows it.
	box->set_child_pos(stranger, Point(70, 70));
	box->set_child_size(stranger, Point(70, 70));
	EXPECT_EQ(box->get_minimum_size(), Point(41, 52));
	EXPECT_EQ(box->get_child_pos(stranger), Point());
	// The far edge moves to 50 + 15 = 65; the height still comes from the hidden child.
	box->set_child_pos(small, Point(50, 0));
	EXPECT_EQ(box->get_minimum_size(), Point(65, 52));
	pool_delete(stranger);
}

TEST_F(SmallContainerTest, ACentreContainerCentresOrStretchesItsOneChild) {
	ReportRecorder recorder;
	struct Case {
		bool expand_h;
		bool expand_v;
		Rect rect;
	};
	// The spare space is 21 - 10 = 11 across and 30 - 5 = 25 down, whose halves give 5 and 12. An
	// expanding axis starts at 0 and takes the full length.
	const Case cases[] = {
		{ false, false, Rect(5, 12, 10, 5) }, // odd spare space: the half rounded down
		{ true, false, Rect(0, 12, 21, 5) },
		{ false, true, Rect(5, 0, 10, 30) },
		{ true, true, Rect(0, 0, 21, 30) },
	};
	for (const Case &c : cases) {
		CenterContainer *box = make<CenterContainer>();
		Widget *child = widget(Point(10, 5));
		box->set_frame(child);
		box->set_expand_h(c.expand_h);
		box->set_expand_v(c.expand_v);
		EXPECT_EQ(box->has_expand_h(), c.expand_h);
		EXPECT_EQ(box->get_minimum_size(), Point()); // outside a window: the stored size
		box->resize_tree(Point(21, 30));
		EXPECT_EQ(Rect(box->get_child_pos(child), box->get_child_size(child)), c.rect);
		pool_delete(box);
	}
	CenterContainer *box = make<CenterContainer>();
	Widget *first = widget(Point(10, 5));
	Widget *second = widget(Point(10, 5));
	box->set_frame(first);
	box->set_frame(second);
	// Unlike a scroll container, this one reports the refused second child.
	EXPECT_EQ(gui_messages(recorder), Lines({ "Only ONE child allowed into CenterContainers..." }));
	EXPECT_EQ(second->get_parent(), nullptr);
	// Inside a window the minimum is the child's, where the same query outside a window gave an
	// empty size.
	root->set_root_frame(box);
	EXPECT_EQ(box->get_minimum_size(), Point(10, 5));
	pool_delete(second);
}

// Writes the indices a stack announces into a list.
struct RaiseWitness : public SignalTarget {
	std::vector<int> raised;
	void child_raised(int p_index) { raised.push_back(p_index); }
};

class StackContainerTest : public SmallContainerTest {
protected:
	StackContainer *stack = nullptr;
	std::vector<Widget *> pages;
	RaiseWitness witness;

	void SetUp() override {
		SmallContainerTest::SetUp();
		stack = make<StackContainer>();
		// Connected before the pages are added, so an announcement made while adding would be
		// recorded too.
		stack->child_raised_signal.connect(Method1<int>(&witness, &RaiseWitness::child_raised));
		root->set_root_frame(stack);
		for (int i = 0; i < 3; i++) {
			// The widths 10, 20 and 30 differ, so a minimum size tells which page it came from.
			pages.push_back(widget(Point(10 * (i + 1), 5)));
			stack->add_frame(pages.back());
		}
	}
	std::vector<bool> shown() const {
		std::vector<bool> visible;
		for (Widget *w : pages)
			visible.push_back(w->is_visible());
		return visible;
	}
};

TEST_F(StackContainerTest, TheFirstPageShowsUntilAnotherIsRaised) {
	EXPECT_EQ(shown(), std::vector<bool>({ true, false, false }));
	EXPECT_EQ(stack->get_minimum_size(), Point(10, 5)); // the visible pages alone
	stack->raise(2);
	EXPECT_EQ(shown(), std::vector<bool>({ false, false, true }));
	EXPECT_EQ(witness.raised, std::vector<int>({ 2 }));
	root->set_size(Point(40, 40));
	EXPECT_EQ(stack->get_child_size(pages[2]), Point(40, 40));
	EXPECT_EQ(pages[0]->get_size_cache(), Point(0, 0)); // hidden pages keep their old rectangles
}

TEST_F(StackContainerTest, RaisingNothingHidesEveryPage) {
	// An index past the last page hides them all and is not announced.
	stack->raise(5);
	EXPECT_EQ(shown(), std::vector<bool>({ false, false, false }));
	EXPECT_EQ(witness.raised, std::vector<int>());
	Widget *stranger = widget(Point());
	// Raising by frame does announce: index 1 for a page, then -1 for a frame the stack does not
	// hold, which also hides the page just shown.
	stack->raise_frame(pages[1]);
	stack->raise_frame(stranger);
	EXPECT_EQ(shown(), std::vector<bool>({ false, false, false }));
	EXPECT_EQ(witness.raised, std::vector<int>({ 1, -1 }));
	pool_delete(stranger);
	StackContainer *empty = make<StackContainer>();
	empty->child_raised_signal.connect(Method1<int>(&witness, &RaiseWitness::child_raised));
	// A stack without pages announces -1 as well, on its own signal connected to the same witness.
	empty->raise_frame(pages[0]);
	EXPECT_EQ(witness.raised, std::vector<int>({ 1, -1, -1 }));
	pool_delete(empty);
}

TEST_F(StackContainerTest, ARaisedPageBecomesIndexZeroAndTheOnlyOneShown) {
	Widget *raised = widget(Point(1, 1));
	stack->add_frame(raised, true);
	// Mirrors the stack's order, in which the raised page comes first and the others move up by
	// one; the old first page is now index 1.
	pages.insert(pages.begin(), raised);
	EXPECT_EQ(shown(), std::vector<bool>({ true, false, false, false }));
	EXPECT_EQ(witness.raised, std::vector<int>()); // raising while adding says nothing
	stack->raise(1);
	EXPECT_EQ(shown(), std::vector<bool>({ false, true, false, false }));
	EXPECT_EQ(witness.raised, std::vector<int>({ 1 }));
}

TEST_F(StackContainerTest, AFrameThatCannotBeAddedChangesNothing) {
	ReportRecorder recorder;
	StackContainer *other = make<StackContainer>();
	// The page belongs to the first stack, so adding it fails with null, and the request to raise
	// it has no effect on the stack that holds it.
	EXPECT_EQ(other->add_frame(pages[0], true), nullptr);
	EXPECT_EQ(gui_messages(recorder), Lines({ "Child already has a parent!" }));
	EXPECT_EQ(shown(), std::vector<bool>({ true, false, false }));
	// Adding a page again to its own stack fails in the same way, and the visible page stays.
	EXPECT_EQ(stack->add_frame(pages[1]), nullptr);
	EXPECT_EQ(shown(), std::vector<bool>({ true, false, false }));
	pool_delete(other);
}
