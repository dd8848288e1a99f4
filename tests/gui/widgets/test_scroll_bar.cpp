/*
 * Feeds mouse, wheel and key input to scroll bars and sliders and checks both the value their
 * range ends up with and the rectangle the grabber is drawn in. The fixture gives each kind of
 * grabber a colour of its own, so picking the recorded fills by colour yields that rectangle.
 * Widgets sit at (0,0), which makes mouse positions and drawn positions directly comparable. Rules
 * shared by both kinds, such as keys and a missing range, run through maker functions that build
 * either one.
 */
#include <gtest/gtest.h>

#include <functional>

#include "gui/base/skin.h"
#include "gui/widgets/scroll_bar.h"
#include "gui/widgets/slider.h"
#include "os/keyboard.h"
#include "tests/gui/support/widget_fixture.h"
#include "tests/support/test_text.h"

using namespace GUI;

// The tracks keep the default skin's flat frame of 2 pixels; the grabbers
// become boxes without margins of a colour of their own, so that each is
// one fill covering exactly the rectangle it was given.
static const char *const SCROLL_GRABBER = "(9,9,9)";
// Both strings have to match the colours that SetUp installs, or grabber() finds no fill.
static const char *const SLIDER_GRABBER = "(7,7,7)";

class ScrollBarTest : public WidgetTest {
protected:
	void SetUp() override {
		WidgetTest::SetUp();
		const Color scroll(9, 9, 9);
		const Color slider(7, 7, 7);
		for (int entry : { SB_SCROLLBAR_GRABBER_H, SB_SCROLLBAR_GRABBER_V })
			skin->set_stylebox(entry, StyleBox(0, scroll, scroll, scroll, false));
		for (int entry : { SB_SLIDER_GRABBER_H, SB_SLIDER_GRABBER_V })
			skin->set_stylebox(entry, StyleBox(0, slider, slider, slider, false));
	}

	// The widget in the root frame at (0,0), with its range set up.
	template <class T>
	T *widget(const Point &p_size, double p_min, double p_max, double p_page, double p_value) {
		T *w = put(make<T>(), Rect(Point(), p_size));
		RangeBase *r = w->get_range();
		r->config(p_min, p_max, p_min, 1);
		r->set_page(p_page);
		// The value is set last because it is held to max - page, which needs the bounds and the
		// page in place.
		r->set(p_value);
		settle();
		return w;
	}
	// Where the grabber was drawn, "(x,y) (w,h)".
	Lines grabber(Frame *p_frame, const char *p_color) {
		return fills_of(drawn(p_frame, p_frame->get_size_cache()), p_color);
	}
	void drag(const Point &p_from, const Point &p_to) {
		press(p_from);
		move(p_to);
	}
	void wheel(int p_button) {
		press(Point(5, 5), p_button);
		release(Point(5, 5), p_button);
	}
};

// The grabber takes page / (max - min) of the free track, 25 / 100 of 96 = 24, and the value sets
// its offset: at 25 it starts at 2 + 24 = 26.
TEST_F(ScrollBarTest, AScrollBarsGrabberIsThePagesShareOfTheTrack) {
	// 100 high: a free track of 96 between the margins of 2.
	VScrollBar *bar = widget<VScrollBar>(Point(18, 100), 0, 100, 25, 0);
	EXPECT_EQ(grabber(bar, SCROLL_GRABBER), Lines({ "(2,2) (14,25)" })); // 24 long, drawn one longer
	press(Point(5, 50));
	EXPECT_EQ(bar->get_range()->get(), 25); // past the grabber: a page on
	EXPECT_EQ(grabber(bar, SCROLL_GRABBER), Lines({ "(2,26) (14,25)" }));
	// The grabber counts as 24 long from 26, so 26 to 49; row 50 is only the extra drawn one, and
	// this press still lands past it and pages on.
	press(Point(5, 50));
	EXPECT_EQ(bar->get_range()->get(), 50);
	press(Point(5, 10));
	EXPECT_EQ(bar->get_range()->get(), 25); // before it: a page back
	press(Point(5, 30)); // on it: nothing moves yet
	EXPECT_EQ(bar->get_range()->get(), 25);
	release(Point(5, 30));

	HScrollBar *across = widget<HScrollBar>(Point(100, 18), 0, 100, 25, 50);
	EXPECT_EQ(grabber(across, SCROLL_GRABBER), Lines({ "(50,2) (25,14)" }));
}

// A page wider than the span is cut to the whole track of 96. A double as large as 1e300 has no
// int value, so that limit must hold before any conversion to int.
TEST_F(ScrollBarTest, AScrollBarsGrabberHasALeastLength) {
	struct Case {
		const char *what;
		double min, max, page;
		int least; // the size constant
		Lines drawn;
	};
	const Case cases[] = {
		{ "no page", 0, 100, 0, 10, { "(2,2) (14,11)" } },
		{ "min = max", 50, 50, 0, 10, { "(2,2) (14,2)" } }, // 1 long
		{ "a page past the range", 0, 10, 50, 10, { "(2,2) (14,97)" } }, // the whole track
		{ "a page beyond any scale", 0, 1, 1e300, 10, { "(2,2) (14,97)" } },
		{ "the grabber box's least size", 0, 100, 0, 0, { "(2,2) (14,7)" } }, // 3 + 3
	};
	// Margins of 3 tell the two least sizes apart: a constant of 10 gives a length of 10, and a
	// constant of 0 falls back on the box's 3 + 3 = 6.
	StyleBox framed = skin->get_stylebox(SB_SCROLLBAR_GRABBER_V);
	for (int &margin : framed.margins)
		margin = 3;
	skin->set_stylebox(SB_SCROLLBAR_GRABBER_V, framed);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		skin->set_constant(C_SCROLLBAR_GRABBER_SIZE, c.least);
		VScrollBar *bar = widget<VScrollBar>(Point(18, 100), c.min, c.max, c.page, c.min);
		EXPECT_EQ(grabber(bar, SCROLL_GRABBER), c.drawn);
		pool_delete(bar);
	}
}

TEST_F(ScrollBarTest, AScrollBarIsAsThickAsItsGrabberInItsTrack) {
	struct Case {
		int orientation;
		int least;
		Point size;
	};
	const Case cases[] = {
		{ VERTICAL, 10, Point(18, 4) }, // 2 + 2, twice across, and 10
		{ HORIZONTAL, 10, Point(4, 18) },
		{ VERTICAL, 0, Point(8, 4) }, // the default grabber frame of 2 + 2
	};
	// SetUp's grabber boxes have no margins, while the sizes expected here count the default
	// grabber's 2 + 2: across, 4 + 10 + 4 = 18.
	skin->set_default(); // the default grabber boxes
	for (const Case &c : cases) {
		SCOPED_TRACE(std::to_string(c.orientation) + " " + std::to_string(c.least));
		skin->set_constant(C_SCROLLBAR_GRABBER_SIZE, c.least);
		ScrollBar *bar = put(make<ScrollBar>(c.orientation), Rect());
		EXPECT_EQ(bar->get_minimum_size(), c.size);
		pool_delete(bar);
	}
}

TEST_F(ScrollBarTest, DraggingAScrollBarKeepsTheValueInItsRange) {
	// 100..200 with a page of 20 on a free track of 96: a grabber of 19.
	VScrollBar *bar = widget<VScrollBar>(Point(18, 100), 100, 200, 20, 100);
	RangeBase *range = bar->get_range();
	struct Case {
		int y;
		double value;
		const char *grabber;
	};
	const Case cases[] = {
		{ 53, 150, "(2,50) (14,20)" }, // 48 pixels on: half the range; the grabber follows
		{ 500, 180, "(2,78) (14,20)" }, // max - page
		{ 29, 125, "(2,26) (14,20)" },
		{ -300, 100, "(2,2) (14,20)" }, // min
	};
	// Each move is measured from this press, not from the last move. 53 is 48 pixels on, 48 / 96
	// of a span of 100, so 150; after the overshoot to 500, y 29 is 24 pixels on and gives 125 at
	// once.
	press(Point(5, 5)); // 3 pixels into the grabber
	for (const Case &c : cases) {
		SCOPED_TRACE(c.y);
		move(Point(5, c.y));
		EXPECT_EQ(range->get(), c.value);
		EXPECT_EQ(grabber(bar, SCROLL_GRABBER), Lines({ c.grabber }));
	}
	release(Point(5, 5));
	// A drag still going on would give 150 here.
	move(Point(5, 53));
	EXPECT_EQ(range->get(), 100); // the drag ended
}

TEST_F(ScrollBarTest, TheWheelScrollsAQuarterPage) {
	struct Case {
		int orientation;
		int button;
		double value;
	};
	const Case cases[] = {
		{ VERTICAL, BUTTON_WHEEL_DOWN, 55 }, // down the page
		{ VERTICAL, BUTTON_WHEEL_UP, 45 },
		{ HORIZONTAL, BUTTON_WHEEL_DOWN, 45 }, // to the left
		{ HORIZONTAL, BUTTON_WHEEL_UP, 55 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::to_string(c.orientation) + " " + std::to_string(c.button));
		ScrollBar *bar = put(make<ScrollBar>(c.orientation), Rect(0, 0, 60, 60));
		RangeBase *range = bar->get_range();
		range->set_step(0);
		range->set_page(20);
		range->set(50);
		wheel(c.button);
		EXPECT_EQ(range->get(), c.value);
		pool_delete(bar);
	}
}

TEST_F(ScrollBarTest, AHorizontalSlidersGrabberSitsByTheUnitValue) {
	// 114 wide: 114 - 4 - 14 = 96 to move along.
	HSlider *slider = widget<HSlider>(Point(114, 18), 0, 100, 0, 50);
	EXPECT_EQ(grabber(slider, SLIDER_GRABBER), Lines({ "(50,2) (14,14)" }));
	EXPECT_EQ(slider->get_minimum_size(), Point(18, 18));
	EXPECT_EQ(utf8_of(slider->get_type()), "Frame");
	EXPECT_FALSE(slider->can_fill_vertical());
}

// The offset runs against the value: 0 lies at 2 + 96 = 98 and 100 at 2. Moving up raises the
// value, and 150 pixels up from the press still stop at max.
TEST_F(ScrollBarTest, AVerticalSliderHasItsMinimumAtTheBottom) {
	VSlider *slider = widget<VSlider>(Point(18, 114), 0, 100, 0, 0);
	RangeBase *range = slider->get_range();
	EXPECT_EQ(grabber(slider, SLIDER_GRABBER), Lines({ "(2,98) (14,14)" }));
	press(Point(9, 100));
	EXPECT_EQ(range->get(), 0); // the press alone moves nothing
	move(Point(9, 52)); // 48 up: half the track
	EXPECT_EQ(range->get(), 50);
	EXPECT_EQ(grabber(slider, SLIDER_GRABBER), Lines({ "(2,50) (14,14)" }));
	move(Point(9, -50));
	EXPECT_EQ(range->get(), 100);
	EXPECT_EQ(grabber(slider, SLIDER_GRABBER), Lines({ "(2,2) (14,14)" }));
	release(Point(9, -50));
	move(Point(9, 100));
	EXPECT_EQ(range->get(), 100);
}

TEST_F(ScrollBarTest, ASliderDragsThroughTheUnitValueAndItsStep) {
	HSlider *slider = widget<HSlider>(Point(114, 18), 0, 100, 0, 0);
	RangeBase *range = slider->get_range();
	range->set_step(10);
	// At value 0 the grabber covers 2 to 15, so this press is beside it, yet it starts a drag and
	// the moves count from x 30.
	press(Point(30, 9));
	// 0.4375 asks for 43.75, which is 4.375 steps of 10 and gives 40; 44 pixels ask for 45.8 and
	// give 50. Measuring from the press keeps small moves from being lost to the step.
	move(Point(30 + 42, 9)); // 0.4375 of the track
	EXPECT_EQ(range->get(), 40);
	move(Point(30 + 44, 9)); // 0.458...
	EXPECT_EQ(range->get(), 50);
	move(Point(500, 9));
	EXPECT_EQ(range->get(), 100);
	wheel(BUTTON_WHEEL_DOWN);
	EXPECT_EQ(range->get(), 90);
	wheel(BUTTON_WHEEL_UP);
	EXPECT_EQ(range->get(), 100);
}

// The free track is what a drag is divided by, so 0 would divide by zero and -8 would turn the
// drag around. Drawing needs a limit too: 2 + 0.5 * -8 would put the grabber at -2, so it is held
// at 2.
TEST_F(ScrollBarTest, ASliderWithNoTrackToMoveAlongIgnoresDrags) {
	for (int width : { 18, 10 }) { // a free track of 0, then of -8
		SCOPED_TRACE(width);
		HSlider *slider = widget<HSlider>(Point(18, 18), 0, 100, 0, 50);
		slider->resize_tree(Point(width, 18)); // below its minimum, as a parent may
		EXPECT_EQ(grabber(slider, SLIDER_GRABBER), Lines({ "(2,2) (14,14)" })); // at the lead margin
		press(Point(5, 9));
		move(Point(7, 9));
		move(Point(400, 9));
		release(Point(400, 9));
		EXPECT_EQ(slider->get_range()->get(), 50);
		pool_delete(slider);
	}
}

TEST_F(ScrollBarTest, ASliderWithoutItsSizeConstantUsesItsBitmap) {
	BitmapID knob = painter->create_bitmap(Point(10, 12), MODE_PIXMAP, false);
	// With 0 here the knob's own 10 by 12 counts: 14 by 16 with the track's margins of 2, and 104
	// - 4 - 10 = 90 to move along.
	skin->set_constant(C_SLIDER_GRABBER_SIZE, 0);
	skin->set_bitmap(BITMAP_SLIDER_GRABBER_H, knob);
	HSlider *slider = widget<HSlider>(Point(104, 18), 0, 100, 0, 25);
	EXPECT_EQ(slider->get_minimum_size(), Point(14, 16));
	drawn(slider, Point(104, 18));
	EXPECT_EQ(painter->calls_to("draw_bitmap"), Lines({ std::to_string(knob) + " (24,2) (255,255,255)" })); // 2 + 90 / 4
}

// Makes a widget of either kind in the root frame.
typedef std::function<RangeOwner *(int p_orientation)> RangeWidgetMaker;

TEST_F(ScrollBarTest, KeysAlongTheWidgetStepAndHomeAndEndGoToTheEnds) {
	struct Case {
		int orientation;
		int key;
		bool used;
		double value;
	};
	const Case cases[] = {
		{ VERTICAL, KEY_UP, true, 49 },
		{ VERTICAL, KEY_DOWN, true, 51 },
		{ VERTICAL, KEY_LEFT, false, 50 },
		{ VERTICAL, KEY_RIGHT, false, 50 },
		{ HORIZONTAL, KEY_LEFT, true, 49 },
		{ HORIZONTAL, KEY_RIGHT, true, 51 },
		{ HORIZONTAL, KEY_UP, false, 50 },
		{ HORIZONTAL, KEY_DOWN, false, 50 },
		{ VERTICAL, KEY_HOME, true, 0 },
		{ HORIZONTAL, KEY_END, true, 90 }, // max - page
		{ VERTICAL, KEY_PAGEDOWN, false, 50 },
		{ VERTICAL, KEY_SPACE, false, 50 },
	};
	const RangeWidgetMaker makers[] = {
		[this](int p_orientation) { return put(make<ScrollBar>(p_orientation), Rect(0, 0, 40, 40)); },
		[this](int p_orientation) { return put(make<Slider>(p_orientation), Rect(0, 0, 40, 40)); },
	};
	for (const RangeWidgetMaker &maker : makers) {
		for (const Case &c : cases) {
			SCOPED_TRACE(std::to_string(c.orientation) + " " + std::to_string(c.key));
			RangeOwner *w = maker(c.orientation);
			RangeBase *range = w->get_range();
			// A page of 10 shows that arrows go by the step of 1, not by a page, and that End asks
			// for 100 and is held at 100 - 10 = 90.
			range->set_page(10);
			range->set(50);
			EXPECT_EQ(w->key(0, c.key, true, false, 0), c.used);
			EXPECT_EQ(range->get(), c.value);
			EXPECT_FALSE(w->key(0, c.key, false, false, 0)); // releases are never used
			EXPECT_EQ(range->get(), c.value);
			pool_delete(w);
		}
	}
}

TEST_F(ScrollBarTest, WithoutARangeOnlyTheTrackIsDrawnAndInputIsIgnored) {
	const RangeWidgetMaker makers[] = {
		[this](int p_orientation) { return put(make<ScrollBar>(p_orientation), Rect(0, 0, 40, 40)); },
		[this](int p_orientation) { return put(make<Slider>(p_orientation), Rect(0, 0, 40, 40)); },
	};
	for (const RangeWidgetMaker &maker : makers) {
		RangeOwner *w = maker(HORIZONTAL);
		// Focus comes first, so the drawing with a range goes on past the track, and the one
		// without shows that the focus box is left out along with the grabber.
		w->get_focus();
		Lines with_range = drawn(w, Point(40, 40));
		w->set_range(nullptr);
		Lines without = drawn(w, Point(40, 40));
		EXPECT_EQ(without.size(), 9u); // the track's two rings and centre
		EXPECT_EQ(Lines(with_range.begin(), with_range.begin() + 9), without);
		press(Point(5, 5));
		move(Point(30, 5));
		release(Point(30, 5));
		wheel(BUTTON_WHEEL_UP);
		for (int key : { KEY_LEFT, KEY_RIGHT, KEY_HOME, KEY_END })
			EXPECT_FALSE(w->key(0, key, true, false, 0));
		pool_delete(w);
	}
}

TEST_F(ScrollBarTest, AFocusedWidgetDrawsItsFocusBoxOverTheTrack) {
	skin->set_bitmap(BITMAP_SCROLLBAR_GRIP_V, painter->create_bitmap(Point(6, 4), MODE_PIXMAP, false));
	VScrollBar *bar = widget<VScrollBar>(Point(18, 100), 0, 100, 25, 0);
	bar->get_focus();
	Lines calls = drawn(bar, Point(18, 100));
	EXPECT_EQ(fills_of(calls, "(255,80,80)").size(), 4u);
	// Calls 0 to 8 are the track, two rings of four edges and a centre, so index 9 is the first
	// one after it.
	EXPECT_EQ(calls[9], "draw_fill_rect (0,99) (18,1) (255,80,80)"); // right after the track
	// x is 2 + (14 - 6) / 2 = 6 and y is 2 + (24 - 4) / 2 = 12.
	EXPECT_EQ(painter->calls_to("draw_bitmap"), Lines({ "1 (6,12) (255,255,255)" })); // the grip, centred on the grabber
}

TEST_F(ScrollBarTest, ScrollBarsTakeTheFocusOnlyWhileThatIsTheDefault) {
	ScrollBar *before = put(make<VScrollBar>(), Rect());
	// The default is static and read as a scroll bar is built: before keeps its mode, and a slider
	// does not look at it.
	ScrollBar::set_can_focus_by_default(false);
	ScrollBar *bar = put(make<HScrollBar>(), Rect());
	Slider *slider = put(make<VSlider>(), Rect());
	// Put back before the checks, as the setting is shared by the process and would reach later
	// tests.
	ScrollBar::set_can_focus_by_default(true);
	EXPECT_EQ(before->get_focus_mode(), FOCUS_ALL);
	EXPECT_EQ(bar->get_focus_mode(), FOCUS_NONE);
	EXPECT_EQ(slider->get_focus_mode(), FOCUS_ALL);
	EXPECT_EQ(utf8_of(bar->get_type()), "ScrollBar");
	EXPECT_EQ(utf8_of(before->get_type()), "ScrollBar");
	EXPECT_FALSE(bar->can_fill_vertical());
	EXPECT_TRUE(bar->can_fill_horizontal());
	EXPECT_FALSE(before->can_fill_horizontal());
	EXPECT_FALSE(slider->can_fill_horizontal());
}
