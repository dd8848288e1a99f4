/*
 * Tests two kinds of button through what they write to the logging painter and to a range: one
 * shows a bitmap for its look, the other shows an arrow and steps a range when clicked.
 * give_look() puts either kind into a look, drawn() logs one drawing of it, and the tests then
 * pick out the bitmaps or the fills of one colour. The arrow tests share a RecordingRange that
 * writes into the fixture's `events` log. arrow() empties that log, so what the range wrote while
 * it was being prepared is gone before the click.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "gui/base/skin.h"
#include "gui/widgets/arrow_button.h"
#include "gui/widgets/bitmap_button.h"
#include "tests/gui/support/widget_fixture.h"
#include "tests/support/test_text.h"

using namespace GUI;

// The default arrow button box is a flat frame of 2 pixels: its centre fill
// tells which box was drawn.
static const char *const NORMAL_CENTRE = "(150,150,150)";
static const char *const PRESSED_CENTRE = "(110,110,110)";
static const char *const HOVER_CENTRE = "(190,190,190)";
static const char *const ARROW = "(0,0,0)";
static const char *const FOCUS = "(255,50,50)";

// The looks a button is put in, for tables.
enum Look {
	LOOK_NORMAL,
	LOOK_PRESSED, // toggled on
	LOOK_HOVER,
	LOOK_DISABLED,
};

// Sets every part of the state on each call, so one button can go through a whole table without
// keeping anything of the row before. Toggle mode comes first because set_pressed() has no effect
// without it.
static void give_look(BaseButton *p_button, Look p_look) {
	p_button->set_toggle_mode(true);
	p_button->set_pressed(p_look == LOOK_PRESSED);
	p_button->set_disabled(p_look == LOOK_DISABLED);
	if (p_look == LOOK_HOVER)
		p_button->mouse_enter();
	else
		p_button->mouse_leave();
}

class BitmapButtonTest : public WidgetTest {
protected:
	BitmapID bitmap(const Point &p_size) { return painter->create_bitmap(p_size, MODE_PIXMAP, false); }
	std::string at(BitmapID p_bitmap, const Point &p_pos) { return std::to_string(p_bitmap) + " " + to_text(p_pos) + " (255,255,255)"; }
	// drawn() empties the painter's log before it draws, so the calls returned belong to this one
	// drawing.
	Lines bitmaps_drawn(Frame *p_frame, const Point &p_size) {
		drawn(p_frame, p_size);
		return painter->calls_to("draw_bitmap");
	}
};

// The four bitmaps have the same size, so the id in the log is what tells them apart. A button
// with a normal bitmap alone falls back to it in the other three looks.
TEST_F(BitmapButtonTest, EachLookShowsItsBitmapOrTheNormalOne) {
	BitmapID normal = bitmap(Point(20, 10));
	BitmapID pressed = bitmap(Point(20, 10));
	BitmapID hover = bitmap(Point(20, 10));
	BitmapID disabled = bitmap(Point(20, 10));
	struct Case {
		Look look;
		BitmapID all_four;
		BitmapID only_normal;
	};
	const Case cases[] = {
		{ LOOK_NORMAL, normal, normal },
		{ LOOK_PRESSED, pressed, normal },
		{ LOOK_HOVER, hover, normal },
		{ LOOK_DISABLED, disabled, normal },
	};
	// The fourth argument is the icon, -1 for none; the disabled bitmap comes after it.
	BitmapButton *four = put(make<BitmapButton>(normal, pressed, hover, -1, disabled), Rect(10, 10, 0, 0));
	BitmapButton *one = put(make<BitmapButton>(normal), Rect(40, 10, 0, 0));
	for (const Case &c : cases) {
		SCOPED_TRACE(c.look);
		give_look(four, c.look);
		give_look(one, c.look);
		EXPECT_EQ(bitmaps_drawn(four, Point(20, 10)), Lines({ at(c.all_four, Point()) }));
		EXPECT_EQ(bitmaps_drawn(one, Point(20, 10)), Lines({ at(c.only_normal, Point()) }));
	}
	EXPECT_EQ(four->get_minimum_size(), Point(20, 10));
	EXPECT_FALSE(four->can_fill_vertical());
	EXPECT_TRUE(four->can_fill_horizontal());
	EXPECT_EQ(utf8_of(four->get_type()), "Base Button");
}

TEST_F(BitmapButtonTest, WithoutBitmapsOfItsOwnTheSkinsAreShown) {
	BitmapID icon = bitmap(Point(4, 6));
	BitmapButton *b = put(make<BitmapButton>(-1, -1, -1, icon), Rect(10, 10, 0, 0));
	// An icon does not count towards the minimum size, even when there is no other bitmap.
	EXPECT_EQ(b->get_minimum_size(), Point(0, 0));
	// (20 - 4) / 2 = 8 across and (10 - 6) / 2 = 2 down.
	EXPECT_EQ(bitmaps_drawn(b, Point(20, 10)), Lines({ at(icon, Point(8, 2)) })); // the icon alone, centred

	BitmapID skin_normal = bitmap(Point(12, 6));
	BitmapID skin_pressed = bitmap(Point(12, 6));
	skin->set_bitmap(BITMAP_BUTTON_NORMAL, skin_normal);
	skin->set_bitmap(BITMAP_BUTTON_PRESSED, skin_pressed);
	// The button was made before the skin got its bitmaps, so this holds only if the skin is asked
	// at each measurement.
	EXPECT_EQ(b->get_minimum_size(), Point(12, 6));
	struct Case {
		Look look;
		BitmapID shown;
	};
	const Case cases[] = {
		{ LOOK_NORMAL, skin_normal },
		{ LOOK_PRESSED, skin_pressed },
		{ LOOK_HOVER, skin_normal }, // the skin has no hover bitmap
		{ LOOK_DISABLED, skin_normal },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.look);
		give_look(b, c.look);
		// The order matters: the icon is drawn over the background. It is centred at ((12 - 4) /
		// 2, (6 - 6) / 2) = (4, 0).
		EXPECT_EQ(bitmaps_drawn(b, Point(12, 6)), Lines({ at(c.shown, Point()), at(icon, Point(4, 0)) }));
	}
}

TEST_F(BitmapButtonTest, NewBitmapsWaitForTheNextDrawing) {
	BitmapID first = bitmap(Point(20, 10));
	BitmapID second = bitmap(Point(30, 10));
	BitmapButton *b = put(make<BitmapButton>(first), Rect(10, 10, 0, 0));
	settle();
	b->set_normal_bitmap(second);
	b->set_pressed_bitmap(second);
	b->set_hover_bitmap(second);
	b->set_disabled_bitmap(second);
	b->set_icon_bitmap(first);
	EXPECT_EQ(dirty_rects(), Lines());
	EXPECT_EQ(b->get_size_cache(), Point(20, 10)); // laid out again only when asked
	// The 20-wide icon sits in the 30-wide bitmap at (30 - 20) / 2 = 5.
	EXPECT_EQ(bitmaps_drawn(b, Point(30, 10)), Lines({ at(second, Point()), at(first, Point(5, 0)) }));
}

// Writes every set a range is given: "set 2.5".
class RecordingRange : public Range {
public:
	// Must be set before the first set(), which writes through it unchecked.
	Lines *log = nullptr;
	// Logs the value as it was asked for, before Range::set() can adjust it. With %g a whole
	// number has no decimals: 51 gives "set 51".
	void set(double p_value) override {
		char text[32];
		snprintf(text, sizeof(text), "set %g", p_value);
		log->push_back(text);
		Range::set(p_value);
	}
};

class ArrowButtonTest : public WidgetTest {
protected:
	RecordingRange *range = nullptr;

	void SetUp() override {
		WidgetTest::SetUp();
		range = new RecordingRange;
		range->log = &events;
	}
	void TearDown() override {
		WidgetTest::TearDown(); // the buttons first: the range must outlive them
		delete range;
	}

	// Clearing the log here drops the "set" lines of a range prepared beforehand; a range set up
	// after this call would show in the log.
	ArrowButton *arrow(int p_dir, bool p_no_minsize = false) {
		ArrowButton *a = put(make<ArrowButton>(p_dir, p_no_minsize), Rect(10, 10, 16, 16));
		events.clear();
		return a;
	}
	// (15,15) lies inside the 16 x 16 button that arrow() puts at (10,10).
	void click() {
		press(Point(15, 15));
		release(Point(15, 15));
	}
};

// A plain click moves the value by the step of 1, from 50 to 49 or 51. With page increment it
// moves by 10 / 4 = 2.5 instead. 7 is none of the four directions, so the range is not set at all.
TEST_F(ArrowButtonTest, AClickStepsTheRangeTheWayTheArrowPoints) {
	struct Case {
		int dir;
		bool page_increment;
		Lines heard;
	};
	const Case cases[] = {
		{ UP, false, { "set 49" } },
		{ LEFT, false, { "set 49" } },
		{ DOWN, false, { "set 51" } },
		{ RIGHT, false, { "set 51" } },
		{ DOWN, true, { "set 52.5" } }, // a quarter of the page of 10
		{ UP, true, { "set 47.5" } },
		{ 7, false, {} },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::to_string(c.dir) + " " + std::to_string(c.page_increment));
		// The range is shared by all rows and keeps the value of the last click, so it is put back
		// to 50 with no step in force; the step of 1 comes afterwards, for the click.
		range->set_step(0);
		range->set_page(10);
		range->set(50);
		range->set_step(1);
		ArrowButton *a = arrow(c.dir);
		a->set_range(range);
		a->set_page_increment(c.page_increment);
		click();
		EXPECT_EQ(events, c.heard);
		// The next row puts its button in the same place, so this one has to go first.
		pool_delete(a);
	}
}

// Giving a range again must neither add a second step to a click nor leave the earlier range
// connected: one click takes the new range from 0 to 1, and the other stays at 0.
TEST_F(ArrowButtonTest, OneStepPerClickHoweverOftenTheRangeIsSet) {
	Range other;
	ArrowButton *a = arrow(DOWN);
	a->set_range(&other);
	a->set_range(range);
	a->set_range(range);
	click();
	EXPECT_EQ(events, Lines({ "set 1" }));
	EXPECT_EQ(other.get(), 0);
	EXPECT_EQ(utf8_of(a->get_type()), "ArrowButton");

	a->set_range(nullptr);
	events.clear();
	click(); // no range: no step
	EXPECT_EQ(events, Lines());
}

TEST_F(ArrowButtonTest, AutoHideFollowsTheRangeLastGiven) {
	Range other;
	ArrowButton *a = arrow(DOWN);
	a->set_auto_hide(true);
	a->set_range(&other);
	a->set_range(range);
	EXPECT_TRUE(a->is_visible()); // nothing happens until the range changes
	range->set_page(100);
	EXPECT_FALSE(a->is_visible()); // max - min - page = 0
	// 101 - 0 - 100 = 1: there is something to scroll again.
	range->set_max(101);
	EXPECT_TRUE(a->is_visible());
	// This leaves the other range nothing to scroll, which would hide the button if it still
	// listened there.
	other.set_page(100); // the earlier range no longer counts
	EXPECT_TRUE(a->is_visible());
	// 101 - 1 - 100 = 0.
	range->set_min(1);
	EXPECT_FALSE(a->is_visible());
	a->set_auto_hide(false);
	range->set_min(200);
	EXPECT_FALSE(a->is_visible()); // left as it was
}

// A bitmap's size counts even with no_minsize, which takes away the size of the drawn arrow alone:
// 4 + 7 = 11 by 4 + 5 = 9 in both UP rows.
TEST_F(ArrowButtonTest, TheArrowAddsItsSizeToTheBox) {
	BitmapID up = painter->create_bitmap(Point(7, 5), MODE_PIXMAP, false);
	struct Case {
		int dir;
		bool no_minsize;
		Point size;
	};
	// The box has 2 + 2 of margins; the drawn arrow adds 12.
	const Case cases[] = {
		{ DOWN, false, Point(16, 16) },
		{ DOWN, true, Point(4, 4) },
		{ 9, false, Point(16, 16) }, // no bitmap for it: the drawn size
		{ UP, false, Point(11, 9) }, // the skin's bitmap
		{ UP, true, Point(11, 9) },
	};
	skin->set_bitmap(BITMAP_ARROW_UP, up);
	for (const Case &c : cases) {
		SCOPED_TRACE(std::to_string(c.dir) + " " + std::to_string(c.no_minsize));
		ArrowButton *a = arrow(c.dir, c.no_minsize);
		EXPECT_EQ(a->get_minimum_size(), c.size);
		pool_delete(a);
	}
	skin->set_constant(C_ARROWBUTTON_DISPLACEMENT, 3);
	skin->set_constant(C_ARROWBUTTON_ARROW_SIZE, 0);
	ArrowButton *a = arrow(DOWN);
	// 4 of margins, 3 of displacement and nothing for the arrow. The bitmap for up does not matter
	// to a button pointing down.
	EXPECT_EQ(a->get_minimum_size(), Point(7, 7));
}

TEST_F(ArrowButtonTest, EachLookHasItsBoxAndTheArrowAlwaysShows) {
	struct Case {
		Look look;
		bool focused;
		const char *centre; // null: no box
	};
	const Case cases[] = {
		{ LOOK_NORMAL, false, NORMAL_CENTRE },
		{ LOOK_PRESSED, false, PRESSED_CENTRE },
		{ LOOK_HOVER, false, HOVER_CENTRE },
		{ LOOK_DISABLED, false, nullptr },
		{ LOOK_DISABLED, true, nullptr },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::to_string(c.look) + " " + std::to_string(c.focused));
		ArrowButton *a = arrow(UP);
		give_look(a, c.look);
		if (c.focused)
			a->get_focus();
		Lines calls = drawn(a, Point(16, 16));
		for (const char *centre : { NORMAL_CENTRE, PRESSED_CENTRE, HOVER_CENTRE }) {
			Lines expected;
			// Comparing pointers is enough, as both sides come from the same constants; a null
			// centre matches none of them, so no box may be drawn.
			if (c.centre == centre)
				expected.push_back("(2,2) (12,12)");
			EXPECT_EQ(fills_of(calls, centre), expected) << centre;
		}
		// Six rows of a 12-wide arrow, half as high as wide, centred: the
		// first row is its tip.
		Lines rows = fills_of(calls, ARROW);
		// Stops the test on a wrong count, since the next line reads the first row.
		ASSERT_EQ(rows.size(), 6u);
		// The arrow is 6 high in the 12-high content box that starts at 2, so its tip is at y = 2
		// + (12 - 6) / 2 = 5.
		EXPECT_EQ(rows[0], "(7,5) (1,1)");
		// The focus frame is four lines, one fill for each side, and shows on a disabled button
		// too.
		EXPECT_EQ(fills_of(calls, FOCUS).size(), c.focused ? 4u : 0u);
		if (c.focused) {
			EXPECT_EQ(calls.back(), "draw_fill_rect (0,0) (1,16) (255,50,50)"); // last
		}
		pool_delete(a);
	}
}

// The content box is 16 - 4 of margins - 1 of displacement = 11 a side. The 7 x 5 bitmap is
// centred there at 2 + (11 - 7) / 2 = 4 and 2 + (11 - 5) / 2 = 5; a pressed button moves it by the
// displacement.
TEST_F(ArrowButtonTest, ASkinBitmapReplacesTheDrawnArrow) {
	BitmapID left = painter->create_bitmap(Point(7, 5), MODE_PIXMAP, false);
	skin->set_bitmap(BITMAP_ARROW_LEFT, left);
	skin->set_constant(C_ARROWBUTTON_DISPLACEMENT, 1);
	ArrowButton *a = arrow(LEFT);
	struct Case {
		Look look;
		Point at;
	};
	const Case cases[] = {
		{ LOOK_NORMAL, Point(4, 5) }, // centred in the 11 x 11 content box
		{ LOOK_PRESSED, Point(5, 6) }, // displaced
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.look);
		give_look(a, c.look);
		Lines calls = drawn(a, Point(16, 16));
		EXPECT_EQ(fills_of(calls, ARROW), Lines());
		EXPECT_EQ(painter->calls_to("draw_bitmap"), Lines({ std::to_string(left) + " " + to_text(c.at) + " (255,255,255)" }));
	}
	a->set_dir(DOWN); // no bitmap for down: drawn again
	EXPECT_EQ(a->get_dir(), DOWN);
	EXPECT_FALSE(fills_of(drawn(a, Point(16, 16)), ARROW).empty());
}
