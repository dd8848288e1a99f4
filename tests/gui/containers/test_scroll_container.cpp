/*
 * Checks scrolling at two levels: a bare container whose ranges position one child, and a box that
 * adds bars and optional arrow buttons driving those same ranges. A child's size sets a range's
 * maximum and the visible area sets its page; the range's value, negated, becomes the child's
 * position. Size changes go through a fixed sequence of new minimum, minimum check and root
 * update, after which ranges and rectangles can be read. Probes record the events a child
 * receives, which shows both when it is left untouched and where input travels.
 */
#include <gtest/gtest.h>

#include "gui/base/skin.h"
#include "gui/bundles/scroll_box.h"
#include "gui/containers/box_container.h"
#include "gui/containers/scroll_container.h"
#include "gui/widgets/arrow_button.h"
#include "gui/widgets/scroll_bar.h"
#include "os/keyboard.h"
#include "tests/gui/support/widget_fixture.h"
#include "tests/support/report_recorder.h"

using namespace GUI;

class ScrollContainerTest : public WidgetTest {
protected:
	ScrollContainer *scroll = nullptr;
	Probe<Widget> *child = nullptr;

	// A scroll container at (20,10), p_area, over a child of p_child's size.
	void build(const Point &p_area, const Point &p_child) {
		scroll = make<ScrollContainer>();
		child = probe<Widget>("child");
		child->set_minimum_size(p_child);
		scroll->set_frame(child);
		put(scroll, Rect(Point(20, 10), p_area));
	}
	void resize_child(const Point &p_size) {
		child->set_minimum_size(p_size);
		// The new minimum is checked first, then the root carries out the resulting updates; the
		// rectangles read afterwards depend on both steps.
		child->check_minimum_size();
		root->check_for_updates();
	}
	Rect child_rect() { return Rect(scroll->get_child_pos(child), scroll->get_child_size(child)); }
};

TEST_F(ScrollContainerTest, TheRangesFollowTheChildAndTheArea) {
	build(Point(100, 50), Point(300, 200));
	EXPECT_TRUE(scroll->is_clipping());
	RangeBase *h = scroll->get_h_range();
	RangeBase *v = scroll->get_v_range();
	EXPECT_EQ(h->get_max(), 300);
	EXPECT_EQ(h->get_page(), 100);
	EXPECT_EQ(v->get_max(), 200);
	EXPECT_EQ(v->get_page(), 50);
	EXPECT_EQ(child_rect(), Rect(0, 0, 300, 200));

	// Drops the events and dirt of the first layout, so the checks below see just the effect of
	// scrolling.
	settle();
	h->set(120);
	v->set(30);
	EXPECT_EQ(child_rect(), Rect(-120, -30, 300, 200));
	EXPECT_EQ(events, Lines()); // the child only moves
	// Moving both ranges dirties the container's area at (20,10), not the child's larger 300 by
	// 200.
	EXPECT_EQ(dirty_rects(), Lines({ "(20,10,100,50)" }));
}

TEST_F(ScrollContainerTest, ASmallerChildIsStretchedOnlyAlongAnExpandingAxis) {
	for (bool expand : { false, true }) {
		SCOPED_TRACE(expand);
		build(Point(100, 50), Point(300, 200));
		scroll->set_expand_h(expand);
		scroll->set_expand_v(expand);
		root->check_for_updates();
		// Scrolling away from the start first makes the later check for 0 meaningful: with the
		// child at 40 and the page at 100, the value has to fall back.
		scroll->get_h_range()->set(150);
		resize_child(Point(40, 20)); // now smaller than the area
		EXPECT_EQ(scroll->get_h_range()->get(), 0);
		EXPECT_EQ(scroll->get_v_range()->get(), 0);
		EXPECT_EQ(child_rect(), expand ? Rect(0, 0, 100, 50) : Rect(0, 0, 40, 20));
		EXPECT_EQ(scroll->get_expand_h(), expand);
		// The next pass builds a new container at the same place, so the old one has to go first.
		pool_delete(scroll);
	}
}

TEST_F(ScrollContainerTest, AnAxisThatDoesNotScrollAsksForTheChildsLength) {
	build(Point(100, 50), Point(300, 200));
	EXPECT_EQ(scroll->get_minimum_size(), Point(0, 0));
	scroll->set_scroll_v(false);
	EXPECT_FALSE(scroll->get_scroll_v());
	// With vertical scrolling off the child's 200 has to fit, while the width still asks for
	// nothing.
	EXPECT_EQ(scroll->get_minimum_size(), Point(0, 200));
	root->check_for_updates();
	// The container was placed 50 high and grows to its new minimum of 200.
	EXPECT_EQ(scroll->get_size_cache(), Point(100, 200)); // its parent gave it the room
	scroll->set_scroll_h(false);
	EXPECT_EQ(scroll->get_minimum_size(), Point(300, 200));
	scroll->set_scroll_h(true);
	scroll->set_scroll_v(true);
	EXPECT_EQ(scroll->get_minimum_size(), Point(0, 0));
}

TEST_F(ScrollContainerTest, TheWheelScrollsAnEighthOfAPage) {
	// An eighth of the page is 160 / 8 = 20 across and 80 / 8 = 10 down.
	build(Point(160, 80), Point(800, 400));
	struct Case {
		int button;
		bool pressed;
		int mask;
		double h;
		double v;
	};
	// The rows build on each other: h and v are the values after that event, starting from 0. Alt
	// turns the wheel to the horizontal axis, where up increases the value.
	const Case cases[] = {
		{ BUTTON_WHEEL_DOWN, true, 0, 0, 10 },
		{ BUTTON_WHEEL_DOWN, false, 0, 0, 20 }, // the release scrolls too
		{ BUTTON_WHEEL_UP, true, 0, 0, 10 },
		{ BUTTON_WHEEL_UP, true, KEY_MASK_ALT, 20, 10 },
		{ BUTTON_WHEEL_UP, true, KEY_MASK_ALT | KEY_MASK_SHIFT, 40, 10 },
		{ BUTTON_WHEEL_DOWN, true, KEY_MASK_ALT, 20, 10 }, // down goes left
		{ BUTTON_LEFT, true, 0, 20, 10 },
		{ BUTTON_LEFT, false, 0, 20, 10 },
		{ BUTTON_WHEEL_UP, true, 0, 20, 0 },
		{ BUTTON_WHEEL_UP, true, 0, 20, 0 }, // held at min
	};
	int step = 0;
	for (const Case &c : cases) {
		SCOPED_TRACE(step++);
		root->mouse_button(Point(50, 50), c.button, c.pressed, c.mask);
		EXPECT_EQ(scroll->get_h_range()->get(), c.h);
		EXPECT_EQ(scroll->get_v_range()->get(), c.v);
	}
}

TEST_F(ScrollContainerTest, TheWheelGoesNoFurtherThanTheContainer) {
	// Both levels are probes, so the log shows whether an event stopped at the container or
	// climbed past it.
	Probe<FixedContainer> *outer = probe<FixedContainer>("outer");
	box->add_frame(outer, Point(), Point(200, 100));
	scroll = make<ScrollContainer>();
	child = probe<Widget>("child");
	child->set_minimum_size(Point(400, 400));
	scroll->set_frame(child);
	outer->add_frame(scroll, Point(10, 10), Point(100, 50));
	settle();
	// The root's (50,30) is (40,20) in the child, as the container sits at (10,10). The wheel
	// event is used up there, while the right press goes on to the outer container.
	root->mouse_button(Point(50, 30), BUTTON_WHEEL_DOWN, true, 0);
	root->mouse_button(Point(50, 30), BUTTON_RIGHT, true, 0);
	// The child scrolled up by the wheel's eighth of 50 is pressed 6 lower.
	EXPECT_EQ(events, Lines({ "child mouse_button (40,20) 5 1 0", "child mouse_button (40,26) 3 1 0", "outer mouse_button (40,26) 3 1 0" }));
}

TEST_F(ScrollContainerTest, OnlyTheFirstFrameBecomesTheChild) {
	build(Point(100, 50), Point(30, 30));
	Widget *second = make<Widget>();
	ReportRecorder recorder;
	scroll->set_frame(second);
	// The second frame is refused without a report; having no parent, it is deleted by the test.
	EXPECT_EQ(recorder.count(), 0u);
	EXPECT_EQ(second->get_parent(), nullptr);
	EXPECT_EQ(scroll->first_child().frame, child);
	EXPECT_EQ(scroll->next_child(scroll->first_child()).frame, nullptr);
	pool_delete(second);

	ScrollContainer *empty = put(make<ScrollContainer>(), Rect(0, 0, 10, 10));
	EXPECT_EQ(empty->get_minimum_size(), Point());
	// Called directly on a container without a child: there is nothing to scroll, and the range
	// stays at 0.
	empty->mouse_button(Point(), BUTTON_WHEEL_DOWN, true, 0);
	EXPECT_EQ(empty->get_v_range()->get(), 0);
}

TEST_F(ScrollContainerTest, ValuesFarOutOfScaleStayWithinThePixels) {
	build(Point(100, 50), Point(300, 200));
	RangeBase *h = scroll->get_h_range();
	h->set_max(1e300);
	// Such a value does not fit an int, and converting it unclamped would be undefined in C++. The
	// position stops at minus 2 to the power of 30.
	h->set(1e299);
	EXPECT_EQ(child_rect().pos.x, -(1 << 30));
}

class ScrollBoxTest : public WidgetTest {
protected:
	ScrollBox *scroll_box = nullptr;
	Widget *content = nullptr;

	void build(bool p_buttons, const Point &p_content) {
		scroll_box = make<ScrollBox>(p_buttons);
		content = make<Widget>();
		content->set_minimum_size(p_content);
		scroll_box->set_frame(content);
		put(scroll_box, Rect(0, 0, 150, 90));
		root->check_for_updates();
	}
	void resize_content(const Point &p_size) {
		content->set_minimum_size(p_size);
		content->check_minimum_size();
		root->check_for_updates();
	}
	// The arrow buttons and bars shown, the horizontal ones first, each the
	// newest first: "<", ">", "^", "v", and "h" and "|" for the bars.
	std::string shown() {
		std::string result;
		// Each bar's parent is the box that holds that axis's bar and buttons, so both are reached
		// through the bars.
		for (Container *axis_box : { (Container *)scroll_box->get_h_scrollbar()->get_parent(), (Container *)scroll_box->get_v_scrollbar()->get_parent() }) {
			for (Container::ChildIterator it = axis_box->first_child(); it.frame; it = axis_box->next_child(it)) {
				if (!it.frame->is_visible())
					continue;
				// Whatever is not a bar is taken for an arrow button, and its direction indexes
				// the string: 0 is up, 1 left, 2 down and 3 right. Another kind of child would
				// make the cast invalid.
				if (it.frame == scroll_box->get_h_scrollbar())
					result += "h";
				else if (it.frame == scroll_box->get_v_scrollbar())
					result += "|";
				else
					result += "^<v>"[static_cast<ArrowButton *>(it.frame)->get_dir()];
			}
		}
		return result;
	}
};

TEST_F(ScrollBoxTest, BarsAndButtonsShowOnlyWhileThereIsSomethingToScroll) {
	build(true, Point(50, 30));
	EXPECT_EQ(shown(), "");
	resize_content(Point(400, 30));
	// Read newest first, this means the left button was added before the bar and the right button
	// after it.
	EXPECT_EQ(shown(), ">h<");
	resize_content(Point(400, 300));
	EXPECT_EQ(shown(), ">h<v|^");
	resize_content(Point(20, 20));
	EXPECT_EQ(shown(), "");

	ScrollBox *plain = make<ScrollBox>(false);
	Widget *big = make<Widget>();
	big->set_minimum_size(Point(500, 500));
	plain->set_frame(big);
	put(plain, Rect(0, 0, 100, 60));
	root->check_for_updates();
	// Without buttons the bar itself is the newest child of its box.
	EXPECT_EQ(plain->get_h_scrollbar()->get_parent()->first_child().frame, plain->get_h_scrollbar());
	EXPECT_TRUE(plain->get_h_scrollbar()->is_visible());
	EXPECT_TRUE(plain->get_v_scrollbar()->is_visible());
}

TEST_F(ScrollBoxTest, TheBarsAndButtonsMoveTheContainersRanges) {
	// Content larger than 150 by 90 on both axes keeps both bars and their buttons shown, so the
	// down button can be clicked.
	build(true, Point(600, 600));
	ScrollContainer *scroll = scroll_box->get_scroll_container();
	EXPECT_EQ(scroll_box->get_v_scrollbar()->get_range(), scroll->get_v_range());
	EXPECT_EQ(scroll_box->get_h_scrollbar()->get_range(), scroll->get_h_range());
	EXPECT_EQ(scroll_box->get_v_range(), scroll->get_v_range());
	EXPECT_EQ(scroll_box->get_h_range(), scroll->get_h_range());
	// The container takes the room the bars leave.
	Point area = scroll->get_size_cache();
	// The exact room depends on the bars' sizes, so only the upper limit is checked, and the page
	// is compared with the real area.
	EXPECT_LT(area.x, 150);
	EXPECT_LT(area.y, 90);
	EXPECT_EQ(scroll->get_v_range()->get_page(), area.y);

	// The down button: a quarter page per click.
	Container *v_box = scroll_box->get_v_scrollbar()->get_parent();
	// The newest child of the vertical box is the down button, as the "v|^" order above shows.
	Frame *down = v_box->first_child().frame;
	Point at = down->get_global_pos() + Point(1, 1);
	press(at);
	release(at);
	// Adding 0.5 before the cut rounds to the nearest pixel: an area 70 high would give 17.5 and
	// so 18.
	EXPECT_EQ(scroll->get_v_range()->get(), int(0.25 * area.y + 0.5));
}

TEST_F(ScrollBoxTest, TheBoxForwardsToItsContainer) {
	build(false, Point(10, 10));
	ScrollContainer *scroll = scroll_box->get_scroll_container();
	scroll_box->set_expand_h(true);
	scroll_box->set_expand_v(true);
	scroll_box->set_scroll_h(false);
	scroll_box->set_scroll_v(false);
	EXPECT_TRUE(scroll->get_expand_h() && scroll->get_expand_v());
	EXPECT_FALSE(scroll->get_scroll_h() || scroll->get_scroll_v());
	EXPECT_TRUE(scroll_box->get_expand_h() && scroll_box->get_expand_v());
	EXPECT_FALSE(scroll_box->get_scroll_h() || scroll_box->get_scroll_v());
	Widget *other = make<Widget>();
	// The refusal passes through the box as well, leaving the second widget without a parent and
	// for the test to delete.
	scroll_box->set_frame(other); // the container has its child
	EXPECT_EQ(other->get_parent(), nullptr);
	pool_delete(other);
}
