#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "gui/base/skin.h"
#include "gui/widgets/progress_bar.h"
#include "gui/widgets/range.h"
#include "gui/widgets/up_down.h"
#include "gui/widgets/value_label.h"
#include "tests/gui/support/widget_fixture.h"
#include "tests/support/test_text.h"

using namespace GUI;

class RangeWidgetTest : public WidgetTest {
protected:
	// The calls of p_style drawn at p_pos, p_size.
	Lines box_at(int p_style, const Point &p_pos, const Point &p_size) {
		painter->calls.clear();
		painter->draw_stylebox(skin->get_stylebox(p_style), p_pos, p_size);
		return painter->texts();
	}
	static Lines joined(Lines p_a, const Lines &p_b) {
		p_a.insert(p_a.end(), p_b.begin(), p_b.end());
		return p_a;
	}
};

TEST_F(RangeWidgetTest, AnUpDownStepsItsRangeByHalfAndButton) {
	UpDown *arrows = put(make<UpDown>(), Rect(10, 10, 14, 24));
	RangeBase *range = arrows->get_range();
	range->set_page(10);
	struct Case {
		int button;
		int y; // local; the upper half ends at 12
		bool pressed;
		double value; // from 50
	};
	const Case cases[] = {
		{ BUTTON_LEFT, 11, true, 51 },
		{ BUTTON_LEFT, 12, true, 49 },
		{ BUTTON_LEFT, 11, false, 50 }, // releases do nothing
		{ BUTTON_MIDDLE, 0, true, 60 },
		{ BUTTON_MIDDLE, 23, true, 40 },
		{ BUTTON_RIGHT, 5, true, 90 }, // max, held at max - page
		{ BUTTON_RIGHT, 20, true, 0 },
		{ BUTTON_WHEEL_UP, 20, true, 51 },
		{ BUTTON_WHEEL_DOWN, 2, true, 49 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::to_string(c.button) + " at " + std::to_string(c.y));
		range->set(50);
		root->mouse_button(Point(15, 10 + c.y), c.button, c.pressed, 0);
		EXPECT_EQ(range->get(), c.value);
		if (c.pressed)
			root->mouse_button(Point(15, 10 + c.y), c.button, false, 0);
	}
	EXPECT_EQ(utf8_of(arrows->get_type()), "UpDown");
}

TEST_F(RangeWidgetTest, AnUpDownDrawsTwoArrowsOfEvenRows) {
	UpDown *arrows = put(make<UpDown>(), Rect(10, 10, 0, 0));
	EXPECT_EQ(arrows->get_minimum_size(), Point(14, 24)); // arrow 10 by 20, margin 2
	// W 10, H 20: half 10, five rows wanted, four drawn two rows below each base line.
	EXPECT_EQ(fills_of(drawn(arrows, Point(14, 24)), "(0,0,0)"),
			Lines({ "(5,4) (3,1)", "(4,5) (5,1)", "(3,6) (7,1)", "(2,7) (9,1)", //
					"(2,14) (9,1)", "(3,15) (7,1)", "(4,16) (5,1)", "(5,17) (3,1)" }));
	// A flat arrow: half 1, one row, none even.
	EXPECT_EQ(drawn(arrows, Point(14, 7)), Lines());
	EXPECT_EQ(drawn(arrows, Point(4, 24)), Lines());

	BitmapID picture = painter->create_bitmap(Point(6, 8), MODE_PIXMAP, false);
	skin->set_constant(C_UPDOWN_ARROW_SIZE, 0);
	skin->set_bitmap(BITMAP_UPDOWN, picture);
	EXPECT_EQ(arrows->get_minimum_size(), Point(10, 12));
	drawn(arrows, Point(20, 30));
	EXPECT_EQ(painter->calls_to("draw_bitmap"), Lines({ std::to_string(picture) + " (7,11) (255,255,255)" }));
	skin->set_bitmap(BITMAP_UPDOWN, -1);
	EXPECT_EQ(drawn(arrows, Point(20, 30)), Lines());
	EXPECT_EQ(arrows->get_minimum_size(), Point(4, 4));
}

TEST_F(RangeWidgetTest, AnUpDownTensOfThousandsOfPixelsHighKeepsItsArrows) {
	// Each row's inset multiplies the rows by the width, past the int range
	// here: the tips and the bases stay where the shape puts them.
	UpDown *arrows = put(make<UpDown>(), Rect(10, 10, 0, 0));
	Lines rows = fills_of(drawn(arrows, Point(200000, 200000)), "(0,0,0)");
	// Margin 2: width 199996, half 99998, as many rows in each arrow.
	ASSERT_EQ(rows.size(), 2u * 99998u);
	EXPECT_EQ(rows.front(), "(99999,2) (1,1)"); // the upper arrow's tip
	EXPECT_EQ(rows[99997], "(2,99999) (199995,1)"); // its base
	EXPECT_EQ(rows.back(), "(99999,199997) (1,1)"); // the lower arrow's tip
}

// The skin's margin is a script's to set: at the int's edges the minimum
// size is held there, and an arrow the margin makes far larger than the
// widget is drawn only where the widget is.
TEST_F(RangeWidgetTest, AnUpDownMarginAtTheIntsEdgesIsHeldThere) {
	struct Case {
		int margin;
		Point minimum;
		size_t rows; // drawn in a widget 14 by 24
	};
	const Case cases[] = {
		{ INT32_MAX, Point(INT32_MAX, INT32_MAX), 0 },
		{ INT32_MIN, Point(10 - INT32_MAX, 20 - INT32_MAX), 0 },
		// Arrows 2014 wide and 1006 rows high, the upper one from 998
		// above the widget, the lower one from 14 down: the upper one's
		// last 8 rows and the lower one's first 10 are inside it.
		{ -1000, Point(-1990, -1980), 18 },
	};
	UpDown *arrows = put(make<UpDown>(), Rect(10, 10, 0, 0));
	for (const Case &c : cases) {
		SCOPED_TRACE(c.margin);
		skin->set_constant(C_UPDOWN_MARGIN, c.margin);
		EXPECT_EQ(arrows->get_minimum_size_internal(), c.minimum);
		Lines rows = fills_of(drawn(arrows, Point(14, 24)), "(0,0,0)");
		EXPECT_EQ(rows.size(), c.rows);
		for (const std::string &row : rows) {
			// "(x,y) (w,1)"
			int y = std::stoi(row.substr(row.find(',') + 1));
			EXPECT_TRUE(y >= 0 && y < 24) << row;
		}
	}
}

TEST_F(RangeWidgetTest, WidgetsWithoutARangeShowNoValueAndIgnoreTheMouse) {
	skin->set_stylebox(SB_PROGRESSBAR_FRAME, StyleBox(2, Color(5, 5, 5), Color(1, 1, 1), Color(1, 1, 1), false));
	UpDown *arrows = put(make<UpDown>(), Rect(10, 10, 14, 24));
	ProgressBar *bar = put(make<ProgressBar>(), Rect(40, 10, 104, 30));
	ValueLabel *label = put(make<ValueLabel>(), Rect(40, 50, 0, 0));
	arrows->set_range(nullptr);
	bar->set_range(nullptr);
	root->mouse_button(Point(15, 12), BUTTON_LEFT, true, 0);
	root->mouse_button(Point(15, 12), BUTTON_LEFT, false, 0);
	EXPECT_EQ(drawn(arrows, Point(14, 24)), Lines());
	EXPECT_EQ(drawn(bar, Point(104, 30)), box_at(SB_PROGRESSBAR_FRAME, Point(), Point(104, 30)));
	EXPECT_EQ(label->get_minimum_size(), Point());
	EXPECT_EQ(drawn(label, Point(50, 20)), Lines());
}

TEST_F(RangeWidgetTest, AProgressBarFillsItsShareAndPrintsTheValue) {
	skin->set_stylebox(SB_PROGRESSBAR_FRAME, StyleBox(2, Color(5, 5, 5), Color(1, 1, 1), Color(1, 1, 1), false));
	skin->set_stylebox(SB_PROGRESSBAR_PROGRESS, StyleBox(1, Color(6, 6, 6), Color(2, 2, 2), Color(2, 2, 2), false));
	skin->set_constant(C_PROGRESSBAR_MARGIN, 3);
	ProgressBar *bar = put(make<ProgressBar>(), Rect(10, 10, 104, 30));
	EXPECT_EQ(bar->get_minimum_size(), Point(4, 16 + 4 + 6));
	RangeBase *range = bar->get_range();
	Lines frame = box_at(SB_PROGRESSBAR_FRAME, Point(), Point(104, 30));

	range->set(42);
	// Inner area 100 x 26 at (2,2); "42%" is 24 wide.
	EXPECT_EQ(drawn(bar, Point(104, 30)),
			joined(joined(frame, box_at(SB_PROGRESSBAR_PROGRESS, Point(2, 2), Point(42, 26))), Lines({ "draw_text (40,19) 42% (0,0,0)" })));
	range->set(0);
	EXPECT_EQ(drawn(bar, Point(104, 30)), joined(frame, Lines({ "draw_text (44,19) 0% (0,0,0)" })));

	range->set_step(0.5);
	range->set(99.5);
	Lines calls = drawn(bar, Point(104, 30));
	EXPECT_EQ(calls, joined(joined(frame, box_at(SB_PROGRESSBAR_PROGRESS, Point(2, 2), Point(99, 26))), Lines({ "draw_text (32,19) 99.5% (0,0,0)" })));

	settle();
	bar->set_suffix(" left");
	EXPECT_EQ(dirty_rects(), Lines()); // no redraw asked
	EXPECT_EQ(texts_of(drawn(bar, Point(104, 30))).back(), "(16,19) 99.5 left (0,0,0)");
	ProgressBar *alone = make<ProgressBar>();
	EXPECT_EQ(alone->get_minimum_size(), Point());
	pool_delete(alone);
}

TEST_F(RangeWidgetTest, AValueLabelReservesTheWidestValueOfItsRange) {
	int margins = 2 * skin->get_constant(C_LABEL_MARGIN);
	struct Case {
		double min;
		double max;
		double step;
		const char *suffix;
		int characters; // digit widths of 8
	};
	const Case cases[] = {
		{ -50, 50, 0.5, "", 5 }, // two digits, a point, one decimal, a sign
		{ 0, 100, 1, "", 3 },
		{ 0, 0, 1, "", 2 }, // one digit and a sign
		{ -100, 5, 1, "", 4 },
		{ -1, -30, 1, "", 3 }, // the larger bound is a negative max
		{ 0, 9.9, 0.25, "", 4 },
		{ 0, 100, 1, " kg", 3 + 3 },
		{ 0, INFINITY, 1, "", 309 }, // counting stops where a double does
		{ NAN, NAN, 1, "", 2 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::to_string(c.min) + ".." + std::to_string(c.max) + " " + c.suffix);
		Range range;
		range.set_min(c.min);
		range.set_max(c.max);
		range.set_step(c.step);
		ValueLabel *label = put(make<ValueLabel>(), Rect(0, 0, 0, 0));
		label->set_suffix(c.suffix);
		label->set_range(&range);
		EXPECT_EQ(label->get_minimum_size(), Point(8 * c.characters + margins, 16 + margins));
		pool_delete(label);
	}
}

TEST_F(RangeWidgetTest, AValueLabelFollowsItsRanges) {
	Range first;
	Range second;
	ValueLabel *label = put(make<ValueLabel>(), Rect(10, 20, 0, 0));
	label->set_range(&first);
	root->check_for_updates();
	EXPECT_EQ(label->get_size_cache(), Point(3 * 8 + 6, 22));
	settle();
	first.set(20);
	EXPECT_EQ(dirty_rects(), Lines({ "(10,20,30,22)" }));
	first.set_max(1000);
	root->check_for_updates();
	EXPECT_EQ(label->get_size_cache(), Point(4 * 8 + 6, 22));

	// A range given earlier still reaches the label; the new one is shown.
	label->set_range(&second);
	settle();
	first.set(40);
	EXPECT_FALSE(dirty_rects().empty());
	second.set(7);
	EXPECT_EQ(texts_of(drawn(label, Point(40, 22))), Lines({ "(16,15) 7 (0,0,0)" }));
	label->set_range(nullptr);
	EXPECT_EQ(drawn(label, Point(40, 22)), Lines());
	pool_delete(label); // before the ranges go
}

TEST_F(RangeWidgetTest, AValueLabelAlignsItsText) {
	Range range;
	range.set(5);
	ValueLabel *label = put(make<ValueLabel>(), Rect(0, 0, 0, 0));
	label->set_range(&range);
	label->set_suffix("%");
	EXPECT_EQ(label->get_align(), ValueLabel::ALIGN_CENTER);
	struct Case {
		int align;
		int x; // "5%" is 16 wide in a label 60 wide, margin 3
	};
	const Case cases[] = {
		{ ValueLabel::ALIGN_LEFT, 3 },
		{ ValueLabel::ALIGN_CENTER, 3 + (54 - 16) / 2 },
		{ ValueLabel::ALIGN_RIGHT, 60 - 16 - 3 },
		{ 7, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.align);
		label->set_align(c.align);
		// Baseline: margin, ascent, half the spare 40 - 6 - 16.
		EXPECT_EQ(texts_of(drawn(label, Point(60, 40))), Lines({ "(" + std::to_string(c.x) + ",24) 5% (0,0,0)" }));
	}
	pool_delete(label);
}
