#include <gtest/gtest.h>

#include <functional>

#include "gui/base/widget.h"
#include "gui/containers/box_container.h"
#include "gui/containers/grid_container.h"
#include "tests/gui/support/gui_fixture.h"
#include "tests/support/report_recorder.h"

using namespace GUI;

class BoxContainerTest : public GuiTest {};

// One child of a box in a table: its minimum length along the axis (across
// it is 5), its stretch ratio, whether it fills along the axis, whether it
// is hidden.
struct BoxChild {
	int min;
	int ratio;
	bool fills = true;
	bool hidden = false;
};

// Lays out a windowless box of children added in order at p_size and gives
// their rectangles ("-" for a hidden child).
static Lines lay_out(bool p_vertical, int p_separation, const Point &p_size, const std::vector<BoxChild> &p_children) {
	BoxContainer *box = pool_new(BoxContainer(p_vertical));
	box->set_separation(p_separation);
	std::vector<Widget *> frames;
	for (const BoxChild &c : p_children) {
		Widget *w = pool_new(Widget);
		w->set_minimum_size(p_vertical ? Point(5, c.min) : Point(c.min, 5));
		if (p_vertical)
			w->set_fill_vertical(c.fills);
		else
			w->set_fill_horizontal(c.fills);
		box->add_frame(w, c.ratio);
		if (c.hidden)
			w->hide();
		frames.push_back(w);
	}
	box->resize_tree(p_size);
	Lines rects;
	for (Widget *w : frames)
		rects.push_back(w->is_visible() ? to_text(Rect(box->get_child_pos(w), box->get_child_size(w))) : "-");
	pool_delete(box);
	return rects;
}

TEST_F(BoxContainerTest, ChildrenShareTheSpareLengthByTheirRatios) {
	struct Case {
		const char *what;
		bool vertical;
		int separation;
		Point size;
		std::vector<BoxChild> children;
		Lines rects;
	};
	const Case cases[] = {
		{ "a share below the minimum keeps the minimum", false, 0, Point(100, 20), { { 60, 1 }, { 0, 1 } },
				{ "(0,0,60,20)", "(60,0,40,20)" } },
		{ "the first child takes the remainder", false, 0, Point(100, 20), { { 0, 1 }, { 0, 1 }, { 0, 1 } },
				{ "(0,0,34,20)", "(34,0,33,20)", "(67,0,33,20)" } },
		{ "by weight", false, 0, Point(100, 20), { { 0, 1 }, { 0, 3 } }, { "(0,0,25,20)", "(25,0,75,20)" } },
		{ "non-expanding children pack from the start", false, 5, Point(100, 20), { { 20, 0 }, { 30, 0 } },
				{ "(0,0,20,20)", "(25,0,30,20)" } },
		{ "expanding and fixed", false, 4, Point(100, 20), { { 10, 0 }, { 10, 1 }, { 20, 0 } },
				{ "(0,0,10,20)", "(14,0,62,20)", "(80,0,20,20)" } },
		{ "one that cannot fill is centred at its minimum", false, 0, Point(100, 20), { { 10, 1, false }, { 0, 1 } },
				{ "(20,0,10,20)", "(50,0,50,20)" } },
		{ "hidden children take neither space nor separation", false, 5, Point(100, 20),
				{ { 10, 0 }, { 30, 0, true, true }, { 10, 0 } }, { "(0,0,10,20)", "-", "(15,0,10,20)" } },
		{ "a hidden first child leaves the remainder empty", false, 0, Point(101, 20),
				{ { 10, 1, true, true }, { 0, 1 }, { 0, 1 } }, { "-", "(1,0,50,20)", "(51,0,50,20)" } },
		{ "vertical", true, 2, Point(30, 50), { { 10, 0 }, { 0, 1 } }, { "(0,0,30,10)", "(0,12,30,38)" } },
		{ "vertical, not filling", true, 0, Point(30, 50), { { 10, 1, false } }, { "(0,20,30,10)" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		EXPECT_EQ(lay_out(c.vertical, c.separation, c.size, c.children), c.rects);
	}
}

TEST_F(BoxContainerTest, TheMinimumSizeAddsLengthsAndSeparationsOfVisibleChildren) {
	HBoxContainer *box = make<HBoxContainer>();
	Widget *a = make<Widget>();
	Widget *b = make<Widget>();
	Widget *c = make<Widget>();
	a->set_minimum_size(Point(10, 4));
	b->set_minimum_size(Point(20, 9));
	c->set_minimum_size(Point(30, 2));
	box->add_frame(a);
	box->add_frame(b, 1);
	box->add_frame(c);
	// In a window, so the skin's separation (2) counts.
	root->set_root_frame(box);
	EXPECT_EQ(box->get_minimum_size(), Point(64, 9));
	b->hide();
	EXPECT_EQ(box->get_minimum_size(), Point(42, 4));
	box->set_separation(0);
	EXPECT_EQ(box->get_minimum_size(), Point(40, 4));
	a->hide();
	c->hide();
	EXPECT_EQ(box->get_minimum_size(), Point(0, 0));
}

TEST_F(BoxContainerTest, TooLittleSpaceKeepsTheLastLayout) {
	ReportRecorder recorder;
	struct Case {
		int width;
		bool reported;
	};
	const Case cases[] = {
		{ 50, true }, // the expanding children's minimums do not fit
		{ 15, false }, // not even the fixed child fits: kept silently
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.width);
		HBoxContainer *box = make<HBoxContainer>();
		box->set_separation(0);
		Widget *fixed = make<Widget>();
		Widget *a = make<Widget>();
		Widget *b = make<Widget>();
		fixed->set_minimum_size(Point(20, 5));
		a->set_minimum_size(Point(30, 5));
		b->set_minimum_size(Point(30, 5));
		box->add_frame(fixed);
		box->add_frame(a, 1);
		box->add_frame(b, 1);
		box->resize_tree(Point(100, 10));
		box->resize_tree(Point(c.width, 10));
		EXPECT_EQ(box->get_child_size(a), Point(40, 10));
		EXPECT_EQ(box->get_child_pos(b), Point(60, 0));
		EXPECT_EQ(gui_messages(recorder), c.reported ? Lines({ "Negative stretchable space" }) : Lines());
		recorder.clear();
		pool_delete(box);
	}
}

TEST_F(BoxContainerTest, OnlyAGridsSeparationAsksForALayoutAtOnce) {
	VBoxContainer *column = make<VBoxContainer>();
	HBoxContainer *box = make<HBoxContainer>();
	GridContainer *grid = make<GridContainer>(2);
	column->add_frame(box);
	column->add_frame(grid);
	root->set_root_frame(column);
	root->set_size(Point(100, 100));
	settle();
	box->set_separation(7);
	EXPECT_EQ(dirty_rects(), Lines());
	grid->set_separation(7);
	EXPECT_EQ(dirty_rects(), Lines({ "(0,0,100,100)" }));
	EXPECT_EQ(box->get_separation(), 7);
	EXPECT_EQ(grid->get_separation(), 7);
}

// A widget whose next resize runs p_hook once, as a text area's resize runs
// the handlers of its range.
struct ResizeHookWidget : public Widget {
	std::function<void()> hook;

	void resize(const Point &p_new_size) override {
		std::function<void()> call = hook;
		hook = nullptr;
		if (call)
			call();
	}
};

// A child's resize that shows (or adds) an expanding child while the box
// places its children: the box places it by its last measures and the next
// layout gives it its share, rather than dividing by the ratios it did not
// count.
TEST_F(BoxContainerTest, AChildShownWhileTheBoxPlacesItsChildrenWaitsForTheNextLayout) {
	struct Case {
		const char *what;
		bool add;
	};
	const Case cases[] = {
		{ "a hidden expanding child shown", false },
		{ "an expanding child added", true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		VBoxContainer *box = make<VBoxContainer>();
		box->set_separation(0);
		ResizeHookWidget *first = make<ResizeHookWidget>();
		first->set_minimum_size(Point(5, 10));
		box->add_frame(first);
		Widget *late = make<Widget>();
		late->set_minimum_size(Point(5, 20));
		if (c.add) {
			first->hook = [box, late] { box->add_frame(late, 1); };
		} else {
			box->add_frame(late, 1);
			box->resize_tree(Point(50, 100)); // measured while it expanded
			late->hide();
			box->resize_tree(Point(50, 90));
			first->hook = [late] { late->show(); };
		}
		box->resize_tree(Point(50, 100));
		EXPECT_EQ(first->hook, nullptr); // it ran
		box->resize_tree(Point(50, 100));
		EXPECT_EQ(box->get_child_pos(late), Point(0, 10));
		EXPECT_EQ(box->get_child_size(late), Point(50, 90));
		pool_delete(box);
	}
}
