/*
 * Checks the integer geometry of Point and Rect: intersection, union, containment, and sums that
 * stop short of overflowing. A Rect is a position and a size, so its end is their sum: (1,2) with
 * size (3,4) ends at (4,6).
 */
#include <gtest/gtest.h>

#include "gui/base/types.h"
#include "tests/gui/support/gui_test_text.h"

using GUI::Point;
using GUI::Rect;

TEST(GuiRect, ClipIsTheIntersectionWithEdgesCountedInclusively) {
	struct Case {
		Rect a, b, want;
	};
	const Case cases[] = {
		{ Rect(0, 0, 10, 10), Rect(5, 5, 10, 10), Rect(5, 5, 5, 5) },
		{ Rect(0, 0, 10, 10), Rect(2, 3, 4, 5), Rect(2, 3, 4, 5) }, // inside
		{ Rect(2, 3, 4, 5), Rect(0, 0, 10, 10), Rect(2, 3, 4, 5) },
		{ Rect(-5, -5, 10, 10), Rect(0, 0, 10, 10), Rect(0, 0, 5, 5) },
		{ Rect(0, 0, 10, 10), Rect(10, 2, 5, 5), Rect(10, 2, 0, 5) }, // sharing an edge: no width
		{ Rect(0, 0, 10, 10), Rect(10, 10, 5, 5), Rect(10, 10, 0, 0) }, // sharing a corner
		{ Rect(0, 0, 10, 10), Rect(11, 2, 5, 5), Rect() }, // apart
		{ Rect(20, 30, 10, 10), Rect(0, 0, 5, 50), Rect() },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(GUI::to_text(c.a) + " " + GUI::to_text(c.b));
		EXPECT_EQ(c.a.clip(c.b), c.want);
		// A clip without width, such as (10,2,0,5), still counts as meeting; only the default Rect
		// stands for apart.
		EXPECT_EQ(c.a.intersects_with(c.b), c.want != Rect());
	}
}

TEST(GuiRect, MergeAndContains) {
	EXPECT_EQ(Rect(0, 0, 2, 2).merge(Rect(5, 6, 1, 1)), Rect(0, 0, 6, 7));
	// The union runs from the lower corner (-1,2) to the higher end (6,7), hence the size 7 x 5.
	EXPECT_EQ(Rect(5, 6, 1, 1).merge(Rect(-1, 2, 2, 2)), Rect(-1, 2, 7, 5));

	Rect outer(0, 0, 10, 10);
	EXPECT_TRUE(outer.contains(Rect(0, 0, 10, 10))); // edges included
	EXPECT_TRUE(outer.contains(Rect(3, 3, 2, 2)));
	EXPECT_FALSE(outer.contains(Rect(3, 3, 8, 2)));
	EXPECT_FALSE(outer.contains(Rect(-1, 0, 2, 2)));
	EXPECT_FALSE(Rect(3, 3, 2, 2).contains(outer));
}

TEST(GuiRect, SizeIsAPoint) {
	GUI::Size size(3, 4);
	Point point = size;
	EXPECT_EQ(Rect(Point(1, 2), size).get_end(), Point(4, 6));
	EXPECT_EQ(point + Point(1, 1) - Point(2, 2), Point(2, 3));
}

// A window a script placed at the far end of the int's range is drawn and
// hit-tested through sums with its frames' places: they stop at the edge.
TEST(GuiPoint, SumsAndDifferencesHoldToTheIntRange) {
	const int most = 0x7FFFFFFF;
	struct Case {
		Point a, b, sum, difference;
	};
	// The lower stop is -most, one above the lowest int: -most - 320 gives -most. A result within
	// range is exact even when an operand is the lowest int, as in the -1 of the last case.
	const Case cases[] = {
		{ Point(3, -4), Point(10, 20), Point(13, 16), Point(-7, -24) },
		{ Point(most, 265), Point(265, most), Point(most, most), Point(most - 265, 265 - most) },
		{ Point(-most, 96), Point(320, -most - 1), Point(320 - most, 95 - most), Point(-most, most) },
		{ Point(-most - 1, 0), Point(-most, 0), Point(-most, 0), Point(-1, 0) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(GUI::to_text(c.a) + " " + GUI::to_text(c.b));
		EXPECT_EQ(c.a + c.b, c.sum);
		EXPECT_EQ(c.a - c.b, c.difference);
		Point p = c.a;
		EXPECT_EQ(p += c.b, c.sum);
		// Reset, because the += above has changed p.
		p = c.a;
		EXPECT_EQ(p -= c.b, c.difference);
	}
}
