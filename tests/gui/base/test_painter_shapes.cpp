/*
 * Checks clipped fills, circles, arrows and tiled bitmaps by the simpler draw calls the painter
 * breaks them into. A RecordingPainter notes the calls as text, so most tests compare lists such
 * as "(x,y) (w,h) (r,g,b)", in which the order counts too. Where the outline matters more than the
 * calls, picture() gives the drawn area as rows of '#' and '.'. Painters are made inside the test
 * bodies, once the fixture has set up, and loops take a fresh one per case so that no record
 * carries over.
 */
#include <gtest/gtest.h>

#include "tests/gui/support/recording_painter.h"
#include "tests/support/pool_fixture.h"

using namespace GUI;

typedef std::vector<std::string> Lines;

class PainterShapesTest : public PoolTest {};

TEST_F(PainterShapesTest, AClippedFillDrawsWhatIsLeftOrNothing) {
	struct Case {
		Rect rect, clip;
		Lines want;
	};
	// Right and bottom edges are exclusive. In the second case the rect starts at (2,2) and the
	// clip ends at x 5 and y 6, which leaves 3 by 4 pixels. In the third the rect ends at x 5,
	// just where the clip begins, so they share no pixel.
	const Case cases[] = {
		{ Rect(2, 2, 3, 3), Rect(0, 0, 10, 10), { "(2,2) (3,3) (9,9,9)" } },
		{ Rect(2, 2, 10, 10), Rect(0, 0, 5, 6), { "(2,2) (3,4) (9,9,9)" } },
		{ Rect(2, 2, 3, 3), Rect(5, 0, 5, 5), {} }, // only touching
		{ Rect(2, 2, 3, 3), Rect(20, 20, 5, 5), {} },
		{ Rect(2, 2, 0, 3), Rect(0, 0, 10, 10), {} },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(to_text(c.rect) + " " + to_text(c.clip));
		RecordingPainter painter;
		painter.draw_fill_rect(c.rect.pos, c.rect.size, Color(9, 9, 9), c.clip);
		EXPECT_EQ(painter.calls_to("draw_fill_rect"), c.want);
	}
}

TEST_F(PainterShapesTest, ACircleIsOneSpanPerColumnWhicheverCornerComesFirst) {
	// Both end columns count, so a box from x 10 to 14 gives five spans. Column 11 lies half a
	// radius from the centre: 6 * sqrt(1 - 0.25) is 5.19, cut to a height of 5. The outermost
	// columns have height 0 but are still sent, at the middle row 13.
	const Lines spans = {
		"(10,13) (1,0) (0,0,255)",
		"(11,10) (1,5) (0,0,255)",
		"(12,10) (1,6) (0,0,255)",
		"(13,10) (1,5) (0,0,255)",
		"(14,13) (1,0) (0,0,255)",
	};
	const Point corners[][2] = {
		{ Point(10, 10), Point(14, 16) },
		{ Point(14, 16), Point(10, 10) },
		{ Point(10, 16), Point(14, 10) },
	};
	for (const auto &c : corners) {
		RecordingPainter painter;
		painter.draw_circle(c[0], c[1], Color(0, 0, 255));
		EXPECT_EQ(painter.calls_to("draw_fill_rect"), spans) << to_text(c[0]) << to_text(c[1]);
	}
}

TEST_F(PainterShapesTest, ACircleOfNoWidthDrawsNothing) {
	// Its columns would sit at 0 / 0 of the way across.
	RecordingPainter painter;
	painter.draw_circle(Point(10, 10), Point(10, 20), Color(0, 0, 255));
	painter.draw_circle(Point(-3, 7), Point(-3, 7), Color(0, 0, 255));
	EXPECT_TRUE(painter.calls.empty());
}

TEST_F(PainterShapesTest, ACircleReachingTheEdgeOfTheIntRangeEnds) {
	// The last column is the largest int and the box is as tall as two ints
	// hold: the walk stops after it, and the tallest span is held at the
	// int's edge.
	RecordingPainter painter;
	painter.draw_circle(Point(0x7FFFFFFF - 4, -0x7FFFFFFF), Point(0x7FFFFFFF, 0x7FFFFFFF), Color(0, 0, 255));
	Lines spans = painter.calls_to("draw_fill_rect");
	ASSERT_EQ(spans.size(), 5u);
	// The full height would be 2 * 2147483647, twice what an int holds, so the middle column is
	// held at 2147483647.
	EXPECT_EQ(spans[2], "(2147483645,-2147483647) (1,2147483647) (0,0,255)");
	EXPECT_EQ(spans[4], "(2147483647,0) (1,0) (0,0,255)");
}

TEST_F(PainterShapesTest, ArrowsPointTheirWay) {
	struct Case {
		Direction dir;
		Point size;
		Lines want;
	};
	// The arrow has an odd width inside its even box, so that the tip is a single pixel: 8 wide
	// gives rows of 7, 5, 3 and 1, and the last column stays blank.
	const Case cases[] = {
		{ DOWN, Point(8, 4), { "#######.", ".#####..", "..###...", "...#...." } },
		{ UP, Point(8, 4), { "...#....", "..###...", ".#####..", "#######." } },
		{ DOWN, Point(7, 5), { "#####..", "#####..", ".###...", "..#....", "......." } }, // odd sizes round down
		{ RIGHT, Point(4, 8), { "....", "....", ".#..", ".##.", ".###", ".##.", ".#..", "...." } },
		{ LEFT, Point(4, 8), { "....", "....", "..#.", ".##.", "###.", ".##.", "..#.", "...." } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(to_text(c.dir) + " " + to_text(c.size));
		RecordingPainter painter;
		// An offset position shows that the arrow is placed relative to it; at (0,0) a forgotten
		// offset would go unnoticed.
		painter.draw_arrow(Point(3, 2), c.size, c.dir, Color(255, 255, 255), false);
		EXPECT_EQ(painter.picture(Rect(Point(3, 2), c.size)), c.want);
		EXPECT_EQ(painter.picture(Rect(0, 0, 20, 2)), Lines(2, std::string(20, '.'))); // nothing outside
	}
}

TEST_F(PainterShapesTest, AFittedArrowKeepsItsShapeAndIsCentred) {
	RecordingPainter tall;
	tall.draw_arrow(Point(0, 0), Point(8, 10), DOWN, Color(1, 1, 1), true);
	RecordingPainter wide;
	wide.draw_arrow(Point(0, 0), Point(20, 4), RIGHT, Color(1, 1, 1), true);
	// Down: 4 rows high, moved down by (10 - 4) / 2. Right: 2 wide, moved right by (20 - 2) / 2.
	EXPECT_EQ(tall.calls_to("draw_fill_rect"), Lines({ "(0,3) (7,1) (1,1,1)", "(1,4) (5,1) (1,1,1)", "(2,5) (3,1) (1,1,1)", "(3,6) (1,1) (1,1,1)" }));
	// The fitted arrow is 2 by 4 and starts at x 9. Its first column is blank, as in the RIGHT
	// picture of the test above, so the one visible pixel lands at x 10.
	EXPECT_EQ(wide.calls_to("draw_fill_rect"), Lines({ "(10,2) (1,1) (1,1,1)" }));
}

TEST_F(PainterShapesTest, AnArrowTensOfThousandsOfPixelsAcrossKeepsItsShape) {
	// A row's inset multiplies two sizes, past the int range here: the tip
	// and the base stay where the shape puts them.
	RecordingPainter down;
	down.draw_arrow(Point(0, 0), Point(100000, 100000), DOWN, Color(1, 1, 1), false);
	Lines rows = down.calls_to("draw_fill_rect");
	ASSERT_EQ(rows.size(), 100000u);
	EXPECT_EQ(rows.front(), "(0,0) (99999,1) (1,1,1)");
	// The inset of row 60000 is 60000 * 50000 / 100000 = 30000, and the product of 3000000000 does
	// not fit an int. The width is then 99999 - 2 * 30000 = 39999.
	EXPECT_EQ(rows[60000], "(30000,60000) (39999,1) (1,1,1)");
	EXPECT_EQ(rows.back(), "(49999,99999) (1,1) (1,1,1)");

	RecordingPainter right;
	right.draw_arrow(Point(0, 0), Point(100000, 100000), RIGHT, Color(1, 1, 1), false);
	rows = right.calls_to("draw_fill_rect");
	ASSERT_FALSE(rows.empty());
	// The index is one behind y, because a row without any width sends no fill.
	EXPECT_EQ(rows[49998], "(1,49999) (99997,1) (1,1,1)"); // the widest row, at the middle
	EXPECT_EQ(rows.back(), "(1,99999) (1,1) (1,1,1)");
}

TEST_F(PainterShapesTest, ArrowsTooSmallToShowDrawNothing) {
	// Sizes are rounded down to even numbers, so a side of 1 becomes 0, just like a side that was
	// empty or negative from the start.
	const Point sizes[] = { Point(0, 10), Point(10, 0), Point(-4, 6), Point(1, 1), Point(6, 1) };
	for (Direction dir : { UP, LEFT, DOWN, RIGHT }) {
		for (const Point &size : sizes) {
			RecordingPainter painter;
			painter.draw_arrow(Point(0, 0), size, dir, Color(1, 1, 1), false);
			EXPECT_TRUE(painter.calls.empty()) << to_text(dir) << " " << to_text(size);
		}
	}
}

TEST_F(PainterShapesTest, TilesLieOnAGridThroughTheOrigin) {
	RecordingPainter painter;
	BitmapID bitmap = painter.create_bitmap(Point(32, 32), MODE_PIXMAP, false);
	painter.calls.clear();
	painter.draw_tiled_bitmap_region(bitmap, Rect(10, 20, 16, 8), Rect(100, 50, 40, 20), Point(130, 60), Color(255, 255, 255));
	Lines draws = painter.calls_to("draw_bitmap");
	// Columns at 98, 114 and 130, rows at 44, 52, 60 and 68, each cut to the destination.
	ASSERT_EQ(draws.size(), 12u);
	// The tile at (98,44) loses 2 columns and 6 rows to the destination's edge. The source start
	// moves by the same amount, from (10,20) to (12,26), which keeps the pattern in step with the
	// grid.
	EXPECT_EQ(draws.front(), "0 (100,50) (12,26,14,2) (255,255,255)");
	EXPECT_EQ(draws[1], "0 (114,50) (10,26,16,2) (255,255,255)");
	// Index 3 opens the second row: tiles go left to right, then down.
	EXPECT_EQ(draws[3], "0 (100,52) (12,20,14,8) (255,255,255)");
	EXPECT_EQ(draws.back(), "0 (130,68) (10,20,10,2) (255,255,255)");
}

TEST_F(PainterShapesTest, TilingWithNothingToTileDrawsNothing) {
	struct Case {
		const char *what;
		BitmapID bitmap;
		Rect source, dest;
	};
	const Case cases[] = {
		{ "invalid bitmap", 7, Rect(0, 0, 4, 4), Rect(0, 0, 10, 10) },
		{ "empty destination", 0, Rect(0, 0, 4, 4), Rect(0, 0, 0, 10) },
		{ "source of no width", 0, Rect(0, 0, 0, 4), Rect(0, 0, 10, 10) },
		{ "source of negative height", 0, Rect(0, 0, 4, -4), Rect(0, 0, 10, 10) }, // would never advance
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		RecordingPainter painter;
		// The first bitmap of a fresh painter gets id 0, so the cases naming 0 have a valid bitmap
		// and fail on their rects alone, while 7 names none.
		painter.create_bitmap(Point(8, 8), MODE_PIXMAP, false);
		painter.calls.clear();
		painter.draw_tiled_bitmap_region(c.bitmap, c.source, c.dest, c.dest.pos, Color(1, 1, 1));
		EXPECT_TRUE(painter.calls_to("draw_bitmap").empty());
	}
}

TEST_F(PainterShapesTest, TiledBitmapWithoutOriginAnchorsAtTheDestination) {
	RecordingPainter painter;
	painter.draw_tiled_bitmap(3, Rect(5, 6, 7, 8), Color(1, 2, 3));
	// texts() puts the call's name in front, so this also shows that exactly one call was made,
	// with the destination's corner (5,6) passed as the origin.
	EXPECT_EQ(painter.texts(), Lines({ "draw_tiled_bitmap 3 (5,6,7,8) (5,6) (1,2,3)" }));
}
