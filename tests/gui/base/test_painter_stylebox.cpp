/*
 * Checks the margins, sizes and drawing of style boxes. Margins come from the box's own values or,
 * where these are -1, from its mode, and the offset and minimum size are built from them. Flat
 * boxes are drawn as rings of four fills around a centre, bitmap boxes as four corners with tiled
 * edges and centre between them. Both are compared through the RecordingPainter's calls, whose
 * order decides which colour ends on top, or through the pixels that result.
 */
#include <gtest/gtest.h>

#include "tests/gui/support/recording_painter.h"
#include "tests/support/pool_fixture.h"

using namespace GUI;

typedef std::vector<std::string> Lines;

class PainterStyleBoxTest : public PoolTest {};

// Gives all four sides the same values, so a single expected number serves for every side. The
// bitmap is not set here: a test that wants one drawn must create it and assign it itself.
static StyleBox box_of(int p_mode, int p_margin, int p_flat_margin, int p_bitmap_margin) {
	StyleBox box;
	box.mode = p_mode;
	for (int i = 0; i < 4; i++) {
		box.margins[i] = p_margin;
		box.bitmap_margins[i] = p_bitmap_margin;
	}
	box.flat.margin = p_flat_margin;
	return box;
}

TEST_F(PainterStyleBoxTest, MarginsAreSetOrDerivedFromTheMode) {
	struct Case {
		const char *what;
		StyleBox box;
		int want;
	};
	// A margin of -1 asks for the one the mode implies, whereas 0 is a set value and wins over the
	// flat margin of 2. Derived margins do not go below 0, so a flat margin of -4 counts as 0.
	const Case cases[] = {
		{ "none, derived", box_of(StyleBox::MODE_NONE, -1, 2, 3), 0 },
		{ "none, set", box_of(StyleBox::MODE_NONE, 5, 2, 3), 5 },
		{ "flat, derived", box_of(StyleBox::MODE_FLAT, -1, 2, 3), 2 },
		{ "flat, set to 0", box_of(StyleBox::MODE_FLAT, 0, 2, 3), 0 },
		{ "flat, negative flat margin", box_of(StyleBox::MODE_FLAT, -1, -4, 3), 0 },
		{ "flat bitmap, derived", box_of(StyleBox::MODE_FLAT_BITMAP, -1, 2, 3), 3 },
		{ "bitmap, derived", box_of(StyleBox::MODE_BITMAP, -1, 2, 3), 3 },
		{ "bitmap, negative bitmap margin", box_of(StyleBox::MODE_BITMAP, -1, 2, -3), 0 },
		{ "custom, derived", box_of(StyleBox::MODE_CUSTOM_METHOD, -1, 2, 3), 0 },
	};
	RecordingPainter painter;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		for (Margin m : { MARGIN_LEFT, MARGIN_TOP, MARGIN_RIGHT, MARGIN_BOTTOM })
			EXPECT_EQ(painter.get_stylebox_margin(c.box, m), c.want);
		EXPECT_EQ(painter.get_stylebox_offset(c.box), Point(c.want, c.want));
		// The minimum size adds the two opposite sides, hence twice the margin in each direction.
		EXPECT_EQ(painter.get_stylebox_min_size(c.box), Point(2 * c.want, 2 * c.want));
	}
	// A side that is none of the four reads nothing.
	EXPECT_EQ(painter.get_stylebox_margin(box_of(StyleBox::MODE_NONE, 5, 2, 3), Margin(4)), 0);
	EXPECT_EQ(painter.get_stylebox_margin(box_of(StyleBox::MODE_NONE, 5, 2, 3), Margin(-1)), 0);
}

TEST_F(PainterStyleBoxTest, OnlyABitmapBoxMayCountItsCentreInTheMinimumSize) {
	RecordingPainter painter;
	StyleBox box;
	box.bitmap = painter.create_bitmap(Point(10, 12), MODE_PIXMAP, false);
	const int bitmap_margins[4] = { 2, 3, 4, 1 };
	for (int i = 0; i < 4; i++)
		box.bitmap_margins[i] = bitmap_margins[i];
	box.margins[MARGIN_TOP] = 6; // a set margin still wins on its side

	box.mode = StyleBox::MODE_BITMAP;
	EXPECT_EQ(painter.get_stylebox_offset(box), Point(2, 6));
	// The width is left 2 + right 4 = 6. The height is the set top 6 + bottom 1 = 7, the bitmap's
	// own top margin of 3 being overruled.
	EXPECT_EQ(painter.get_stylebox_min_size(box), Point(6, 7));
	// The centre cell is measured with the bitmap margins, whatever margin is set: 10 - 2 - 4 = 4
	// wide and 12 - 3 - 1 = 8 high.
	EXPECT_EQ(painter.get_stylebox_min_size(box, true), Point(6 + 4, 7 + 8)); // the 4 x 8 centre cell
	box.mode = StyleBox::MODE_FLAT_BITMAP;
	EXPECT_EQ(painter.get_stylebox_min_size(box, true), Point(6, 7));
}

TEST_F(PainterStyleBoxTest, AFlatOutlineLetsTheTopAndLeftLinesOwnTheirCorners) {
	const Color red(255, 0, 0), blue(0, 0, 255);
	RecordingPainter painter;
	painter.draw_stylebox(StyleBox(1, red, blue), Point(0, 0), Point(4, 3));
	// The order is part of the result: bottom and right go first, so that top and left, drawn over
	// them, take the two corners they share.
	EXPECT_EQ(painter.calls_to("draw_fill_rect"), Lines({
														  "(0,2) (4,1) (0,0,255)", // bottom
														  "(3,0) (1,3) (0,0,255)", // right
														  "(0,0) (4,1) (255,0,0)", // top
														  "(0,0) (1,3) (255,0,0)", // left
												  }));
	EXPECT_EQ(painter.pixel(3, 0), red); // top right
	EXPECT_EQ(painter.pixel(0, 2), red); // bottom left
	EXPECT_EQ(painter.pixel(3, 2), blue); // bottom right
	EXPECT_EQ(painter.pixel(1, 1), Color()); // an outline: the inside is left alone
}

TEST_F(PainterStyleBoxTest, AFlatBoxCostsFourFillsPerRingAndOneForTheCentre) {
	for (int margin : { 0, 1, 2, 5 }) {
		RecordingPainter painter;
		painter.draw_stylebox(StyleBox(margin, Color(1, 1, 1), Color(2, 2, 2), Color(3, 3, 3), false), Point(3, 3), Point(20, 20));
		// Margin 5 gives 4 * 5 rings' fills and a centre, 21 in all, and the centre is (8,8) with
		// a size of 10 by 10. With margin 0 the centre is the whole box.
		EXPECT_EQ(painter.calls_to("draw_fill_rect").size(), size_t(4 * margin + 1)) << margin;
		EXPECT_EQ(painter.calls_to("draw_fill_rect").back(), "(" + std::to_string(3 + margin) + "," + std::to_string(3 + margin) + ") (" +
				std::to_string(20 - 2 * margin) + "," + std::to_string(20 - 2 * margin) + ") (1,1,1)");
	}
}

TEST_F(PainterStyleBoxTest, BlendedRingsFadeTowardsTheCentre) {
	RecordingPainter painter;
	StyleBox box(3, Color(150, 150, 150), Color(250, 250, 250), Color(50, 50, 50), true);
	painter.draw_stylebox(box, Point(0, 0), Point(10, 10));
	Lines fills = painter.calls_to("draw_fill_rect");
	ASSERT_EQ(fills.size(), 13u);
	// Ring i has moved i / 3 of the way to the centre colour, with fractions cut off: 250 - 100 /
	// 3 is 216 and 50 + 100 / 3 is 83. The centre colour itself is not reached by a ring.
	const char *upleft[] = { "(250,250,250)", "(216,216,216)", "(183,183,183)" };
	const char *downright[] = { "(50,50,50)", "(83,83,83)", "(116,116,116)" };
	for (int ring = 0; ring < 3; ring++) {
		SCOPED_TRACE(ring);
		// Within a ring the first two fills are bottom and right in the dark colour, the last two
		// top and left in the light one.
		EXPECT_NE(fills[4 * ring].find(downright[ring]), std::string::npos);
		EXPECT_NE(fills[4 * ring + 1].find(downright[ring]), std::string::npos);
		EXPECT_NE(fills[4 * ring + 2].find(upleft[ring]), std::string::npos);
		EXPECT_NE(fills[4 * ring + 3].find(upleft[ring]), std::string::npos);
	}
	EXPECT_EQ(fills[12], "(3,3) (4,4) (150,150,150)");
}

TEST_F(PainterStyleBoxTest, AFlatBoxIsCutToItsClip) {
	RecordingPainter painter;
	StyleBox box(1, Color(9, 9, 9), Color(1, 1, 1), Color(2, 2, 2), false);
	painter.draw_stylebox(box, Point(0, 0), Point(6, 6), Rect(0, 0, 3, 10));
	EXPECT_EQ(painter.picture(Rect(0, 0, 7, 7)), Lines({ "###....", "###....", "###....", "###....", "###....", "###....", "......." }));
	// The three-argument form clips to the box itself.
	RecordingPainter unclipped;
	unclipped.draw_stylebox(box, Point(1, 1), Point(2, 2));
	// With a margin of 1 the ring alone covers a box of 2 by 2, and the centre has no size left.
	EXPECT_EQ(unclipped.picture(Rect(0, 0, 4, 4)), Lines({ "....", ".##.", ".##.", "...." }));
}

TEST_F(PainterStyleBoxTest, BoxesWithoutALookDrawNothing) {
	RecordingPainter painter;
	StyleBox custom = box_of(StyleBox::MODE_CUSTOM_METHOD, -1, 2, 3);
	painter.draw_stylebox(StyleBox(), Point(0, 0), Point(10, 10));
	painter.draw_stylebox(custom, Point(0, 0), Point(10, 10));
	// The mode asks for a bitmap but the id is invalid, so the box must draw nothing rather than
	// look up its size.
	StyleBox no_bitmap = box_of(StyleBox::MODE_BITMAP, -1, 2, 3); // bitmap -1
	painter.draw_stylebox(no_bitmap, Point(0, 0), Point(10, 10));
	EXPECT_TRUE(painter.calls_to("draw_fill_rect").empty());
	EXPECT_TRUE(painter.calls_to("draw_bitmap").empty());
}

TEST_F(PainterStyleBoxTest, BitmapCornersAreDrawnWholeWhileEdgesAndCentreAreClipped) {
	for (int mode : { StyleBox::MODE_FLAT_BITMAP, StyleBox::MODE_BITMAP }) {
		RecordingPainter painter;
		// Margins of 3 split the 9 by 9 bitmap into nine cells of 3 by 3. In a box of 12 the edges
		// run from 3 to 9, enough for two tiles, and the clip at 6 leaves one of them.
		StyleBox box = box_of(mode, -1, 1, 3);
		box.bitmap = painter.create_bitmap(Point(9, 9), MODE_PIXMAP, false);
		painter.draw_stylebox(box, Point(0, 0), Point(12, 12), Rect(0, 0, 6, 6));
		// Three of the corners lie outside the clip and are still sent, since the clip given here
		// is not applied to corners. Both modes must give the same list.
		EXPECT_EQ(painter.calls_to("draw_bitmap"), Lines({
															   "0 (0,0) (0,0,3,3) (255,255,255)",
															   "0 (9,0) (6,0,3,3) (255,255,255)",
															   "0 (0,9) (0,6,3,3) (255,255,255)",
															   "0 (9,9) (6,6,3,3) (255,255,255)",
															   "0 (3,0) (3,0,3,3) (255,255,255)", // top, cut to 3 wide
															   "0 (0,3) (0,3,3,3) (255,255,255)", // left
															   "0 (3,3) (3,3,3,3) (255,255,255)", // centre; bottom and right lie outside
													   }))
				<< mode;
	}
}

TEST_F(PainterStyleBoxTest, ABitmapBoxWithoutBordersTilesTheWholeBitmap) {
	RecordingPainter painter;
	// Bitmap margins of 0 leave no corners or edges, so the centre cell is the whole bitmap and
	// these four tiles are the only bitmap draws.
	StyleBox box = box_of(StyleBox::MODE_BITMAP, -1, 1, 0);
	box.bitmap = painter.create_bitmap(Point(4, 4), MODE_PIXMAP, false);
	for (int y = 0; y < 4; y++)
		for (int x = 0; x < 4; x++)
			painter.set_bitmap_pixel(box.bitmap, Point(x, y), Color(0, 200, 0), 255);
	painter.draw_stylebox(box, Point(1, 1), Point(8, 6));
	// Tiling starts at the box's corner (1,1). Two tiles fill the width of 8, while the height of
	// 6 takes one full row and 2 pixels of the next.
	EXPECT_EQ(painter.calls_to("draw_bitmap"), Lines({
													   "0 (1,1) (0,0,4,4) (255,255,255)",
													   "0 (5,1) (0,0,4,4) (255,255,255)",
													   "0 (1,5) (0,0,4,2) (255,255,255)",
													   "0 (5,5) (0,0,4,2) (255,255,255)",
											   }));
	EXPECT_EQ(painter.picture(Rect(0, 0, 10, 8)), Lines({ "..........", ".########.", ".########.", ".########.", ".########.",
															  ".########.", ".########.", ".........." }));
}

TEST_F(PainterStyleBoxTest, AHugeFlatMarginEndsWhenTheBoxIsUsedUp) {
	// Rings past the middle draw nothing; a margin a script sets very large
	// must not cost a loop over all of them.
	RecordingPainter painter;
	StyleBox box(1 << 30, Color(1, 1, 1), Color(200, 2, 2), Color(3, 3, 3), true);
	painter.draw_stylebox(box, Point(0, 0), Point(4, 4));
	EXPECT_EQ(painter.picture(Rect(0, 0, 5, 5)), Lines({ "####.", "####.", "####.", "####.", "....." }));
	// Two rings use up a 4 by 4 box, the outer one and the 2 by 2 inside it: 2 * 4 fills, and no
	// centre after them.
	EXPECT_EQ(painter.calls_to("draw_fill_rect").size(), 8u);
}
