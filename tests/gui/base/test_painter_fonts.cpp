#include <gtest/gtest.h>

#include <algorithm>

#include "tests/gui/support/recording_painter.h"
#include "tests/support/pool_fixture.h"

using namespace GUI;

typedef std::vector<std::string> Lines;

class PainterFontTest : public PoolTest {
protected:
	RecordingPainter *painter = nullptr; // made and destroyed while the pools stand
	BitmapID bitmap = INVALID_BITMAP_ID;
	FontID font = INVALID_FONT_ID;

	// A font of height 14 and ascent 10 with 'A' to 'D', each 4 wide, side by
	// side in one bitmap; 'B' sits 2 pixels lower in the line.
	void SetUp() override {
		PoolTest::SetUp();
		painter = new RecordingPainter;
		bitmap = painter->create_bitmap(Point(16, 14), MODE_ALPHA_MASK, true);
		font = painter->create_font(14, 10);
		for (int i = 0; i < 4; i++)
			painter->font_add_char(font, String::CharType('A' + i), bitmap, Rect(4 * i, 0, 4, 14), i == 1 ? 2 : 0);
		painter->calls.clear();
	}
	void TearDown() override {
		delete painter;
		PoolTest::TearDown();
	}
};

TEST_F(PainterFontTest, FontIdsAreTheLowestFreeSlots) {
	EXPECT_EQ(font, 0);
	std::vector<FontID> ids;
	for (int i = 1; i < 32; i++)
		ids.push_back(painter->create_font(10, 8));
	EXPECT_EQ(ids.front(), 1);
	EXPECT_EQ(ids.back(), 31);
	EXPECT_EQ(painter->create_font(10, 8), -1); // the 33rd
	painter->erase_font(0);
	EXPECT_FALSE(painter->is_font_valid(0));
	EXPECT_EQ(painter->create_font(12, 9), 0);
	EXPECT_EQ(painter->get_font_height(0), 12);
	EXPECT_EQ(painter->get_font_char_width(0, 'A'), 0); // the new font starts empty
	for (FontID id : ids)
		painter->erase_font(id);
}

TEST_F(PainterFontTest, OnlyFontsInUseAreValid) {
	EXPECT_TRUE(painter->is_font_valid(font));
	for (FontID id : { -1, 1, 31, 32, 1000 })
		EXPECT_FALSE(painter->is_font_valid(id)) << id;
}

TEST_F(PainterFontTest, Metrics) {
	EXPECT_EQ(painter->get_font_height(font), 14);
	EXPECT_EQ(painter->get_font_ascent(font), 10);
	EXPECT_EQ(painter->get_font_descent(font), 4);
	EXPECT_EQ(painter->get_font_char_width(font, 'C'), 4);
	EXPECT_EQ(painter->get_font_char_width(font, 'Z'), 0);
	EXPECT_EQ(painter->get_font_string_width(font, "ABBA"), 16);
	EXPECT_EQ(painter->get_font_string_width(font, "AxB?"), 8); // missing characters count 0
	EXPECT_EQ(painter->get_font_string_width(font, ""), 0);
}

TEST_F(PainterFontTest, AddingACharacterAgainReplacesItsGlyph) {
	BitmapID other = painter->create_bitmap(Point(8, 8), MODE_ALPHA_MASK, true);
	painter->font_add_char(font, 'A', other, Rect(1, 1, 6, 7), 3);
	EXPECT_EQ(painter->get_font_char_width(font, 'A'), 6);
	painter->calls.clear();
	painter->draw_text(font, Point(0, 20), "A", Color(1, 1, 1));
	EXPECT_EQ(painter->calls_to("draw_bitmap"), Lines({ "1 (0,13) (1,1,6,7) (1,1,1)" }));
}

TEST_F(PainterFontTest, CharactersSharingABucketAreBothFound) {
	painter->font_add_char(font, 0x141, bitmap, Rect(0, 0, 9, 14), 0); // bucket 0x41, as 'A'
	EXPECT_EQ(painter->get_font_char_width(font, 0x141), 9);
	EXPECT_EQ(painter->get_font_char_width(font, 0x41), 4);
	EXPECT_EQ(painter->get_font_char_width(font, 0x241), 0);
}

TEST_F(PainterFontTest, TextIsPlacedOnItsBaseLine) {
	painter->draw_text(font, Point(0, 20), "ABxC", Color(5, 5, 5));
	painter->draw_char(font, Point(30, 20), 'B', Color(5, 5, 5));
	painter->draw_char(font, Point(30, 20), 'x', Color(5, 5, 5)); // not in the font: nothing
	EXPECT_EQ(painter->calls_to("draw_bitmap"), Lines({
													   "0 (0,10) (0,0,4,14) (5,5,5)",
													   "0 (4,12) (4,0,4,14) (5,5,5)", // valign 2 with ascent 10: top at 20 - 8
													   "0 (8,10) (8,0,4,14) (5,5,5)", // 'x' did not advance
													   "0 (30,12) (4,0,4,14) (5,5,5)",
											   }));
}

TEST_F(PainterFontTest, ClippedTextDrawsWholeGlyphsOnly) {
	struct Case {
		int clip_width;
		size_t glyphs;
	};
	const Case cases[] = { { -1, 4 }, { 0, 0 }, { 7, 1 }, { 8, 2 }, { 10, 2 }, { 16, 4 } };
	for (const Case &c : cases) {
		painter->calls.clear();
		painter->draw_text(font, Point(0, 20), "ABCD", RIGHT, Color(5, 5, 5), c.clip_width);
		EXPECT_EQ(painter->calls_to("draw_bitmap").size(), c.glyphs) << c.clip_width;
	}
}

TEST_F(PainterFontTest, TextRunningDownIsTurned) {
	painter->draw_text(font, Point(50, 5), "AB", DOWN, Color(5, 5, 5));
	// x = pos.x - glyph height + ascent - valign, y = pos.y + advance.
	EXPECT_EQ(painter->calls_to("draw_bitmap"), Lines({
													   "0 (46,5) (0,0,4,14) DOWN (5,5,5)",
													   "0 (44,9) (4,0,4,14) DOWN (5,5,5)",
											   }));
}

// The largest glyphs a theme may give, over a text far longer than a line:
// the width is the exact sum.
TEST_F(PainterFontTest, TheWidthOfALongTextInTheLargestFontIsExact) {
	FontID large = painter->create_font(4096, 4096);
	painter->font_add_char(large, 'W', bitmap, Rect(0, 0, 4096, 4096), 4096);
	painter->font_add_char(large, 'i', bitmap, Rect(0, 0, 1, 4096), -4096);
	String text;
	for (int i = 0; i < 10000; i++)
		text += String::CharType(i % 4 == 3 ? 'i' : 'W');
	EXPECT_EQ(painter->get_font_string_width(large, text), 7500 * 4096 + 2500);
}

// A script makes fonts through the painter with any numbers it likes: the
// sums still never wrap. A width past what an int holds is answered at its
// edge, and a glyph whose place lies past it is not drawn.
TEST_F(PainterFontTest, SumsPastTheIntRangeNeitherWrapNorDraw) {
	FontID huge = painter->create_font(2000000000, 2000000000);
	painter->font_add_char(huge, 'A', bitmap, Rect(0, 0, 2000000000, 14), 0);
	painter->font_add_char(huge, 'B', bitmap, Rect(0, 0, 4, 14), -2000000000);
	EXPECT_EQ(painter->get_font_string_width(huge, "AA"), INT32_MAX);
	EXPECT_EQ(painter->get_font_string_width(huge, "AB"), 2000000004);

	painter->calls.clear();
	painter->draw_text(huge, Point(0, 20), "BAB", Color(5, 5, 5));
	painter->draw_char(huge, Point(0, 20), 'B', Color(5, 5, 5));
	// 'B' would sit at y 20 - 2000000000 - 2000000000; it still advances.
	EXPECT_EQ(painter->calls_to("draw_bitmap"), Lines({ "0 (4,-1999999980) (0,0,2000000000,14) (5,5,5)" }));
	painter->calls.clear();
	painter->draw_text(huge, Point(INT32_MAX - 10, 0), "AA", DOWN, Color(5, 5, 5));
	EXPECT_EQ(painter->calls_to("draw_bitmap"), Lines());
	painter->erase_font(huge);
}

TEST_F(PainterFontTest, TextRunningUpOrLeftIsReportedPerGlyph) {
	for (Direction dir : { UP, LEFT }) {
		ReportRecorder recorder;
		painter->draw_text(font, Point(0, 20), "AxBCD", dir, Color(5, 5, 5), 10);
		// 'x' is not in the font; 'C' would end past the clip width: the
		// advance grows even though nothing is drawn.
		EXPECT_EQ(gui_messages(recorder), Lines(2, "Only drawing text right and down is supported as for now")) << to_text(dir);
		EXPECT_TRUE(painter->calls_to("draw_bitmap").empty());
	}
}

TEST_F(PainterFontTest, AnInvalidFontIsReported) {
	ReportRecorder recorder;
	for (FontID bad : { -1, 5, 32 }) {
		EXPECT_EQ(painter->get_font_height(bad), -1);
		EXPECT_EQ(painter->get_font_ascent(bad), -1);
		EXPECT_EQ(painter->get_font_descent(bad), -1);
		EXPECT_EQ(painter->get_font_string_width(bad, "AB"), 0);
		painter->draw_char(bad, Point(0, 0), 'A', Color());
		painter->draw_text(bad, Point(0, 0), "AB", Color());
	}
	EXPECT_EQ(gui_messages(recorder), Lines(3 * 6, "Invalid Font"));
	EXPECT_TRUE(painter->calls_to("draw_bitmap").empty());

	// These two answer without a report.
	recorder.clear();
	EXPECT_EQ(painter->get_font_char_width(7, 'A'), -1);
	EXPECT_EQ(painter->create_font(1, 1), 1);
	painter->erase_font(1);
	painter->erase_font(7);
	painter->erase_font_and_bitmaps(-3);
	EXPECT_TRUE(recorder.reports.empty());
}

TEST_F(PainterFontTest, AGlyphNeedsAValidFontAndBitmap) {
	ReportRecorder recorder;
	painter->font_add_char(9, 'E', bitmap, Rect(0, 0, 4, 4), 0);
	painter->font_add_char(font, 'E', 77, Rect(0, 0, 4, 4), 0);
	painter->font_add_char(font, 'A', 77, Rect(0, 0, 9, 4), 0); // nor is an existing glyph changed
	EXPECT_EQ(gui_messages(recorder), Lines({ "Invalid font", "Invalid bitmap", "Invalid bitmap" }));
	EXPECT_EQ(painter->get_font_char_width(font, 'E'), 0);
	EXPECT_EQ(painter->get_font_char_width(font, 'A'), 4);
}

TEST_F(PainterFontTest, ErasingAFontWithItsBitmapsRemovesEachBitmapOnce) {
	FontID big = painter->create_font(10, 8);
	BitmapID shared = painter->create_bitmap(Point(95 * 6, 10), MODE_ALPHA_MASK, true);
	BitmapID own = painter->create_bitmap(Point(6, 10), MODE_ALPHA_MASK, true);
	for (int c = 32; c < 127; c++)
		painter->font_add_char(big, String::CharType(c), shared, Rect(6 * (c - 32), 0, 6, 10), 0);
	painter->font_add_char(big, 0x20AC, own, Rect(0, 0, 6, 10), 0);
	painter->calls.clear();

	painter->erase_font_and_bitmaps(big);
	Lines removed = painter->calls_to("remove_bitmap");
	std::sort(removed.begin(), removed.end());
	EXPECT_EQ(removed, Lines({ std::to_string(shared), std::to_string(own) }));
	EXPECT_FALSE(painter->is_font_valid(big));
	EXPECT_TRUE(painter->is_bitmap_valid(bitmap)); // another font's bitmap stays

	// Plain erasing leaves the bitmaps alone.
	painter->calls.clear();
	painter->erase_font(font);
	EXPECT_TRUE(painter->calls_to("remove_bitmap").empty());
	EXPECT_TRUE(painter->is_bitmap_valid(bitmap));
	EXPECT_EQ(painter->get_font_height(font), -1);
}

TEST_F(PainterFontTest, APainterFreesItsGlyphsWhenItGoes) {
	int before = static_pool->get_block_count();
	{
		RecordingPainter other;
		FontID f = other.create_font(10, 8);
		BitmapID b = other.create_bitmap(Point(4, 4), MODE_ALPHA_MASK, true);
		for (int c = 0; c < 300; c++)
			other.font_add_char(f, String::CharType(c), b, Rect(0, 0, 1, 1), 0);
		EXPECT_GT(static_pool->get_block_count(), before);
	}
	EXPECT_EQ(static_pool->get_block_count(), before);
}
