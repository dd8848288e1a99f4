// The test double itself: later GUI tests lean on what it logs and paints.
#include <gtest/gtest.h>

#include "tests/gui/support/recording_painter.h"
#include "tests/support/pool_fixture.h"

using namespace GUI;

// Drives a RecordingPainter directly and compares its call log, its RGB picture and its in-memory
// bitmaps with exact expected values. Each test builds its own painter, so logs, bitmap ids and
// display size start afresh. Drawing goes in through local coordinates, while the picture is read
// back in display coordinates. Picture checks compare whole rows of text, so a stray painted pixel
// fails them as surely as a missing one.
typedef std::vector<std::string> Lines;

// The painters are locals of the test bodies, so they are destroyed before the fixture's TearDown
// runs.
class RecordingPainterTest : public PoolTest {};

TEST_F(RecordingPainterTest, LogsEachCallWithTheRectanglesInForce) {
	RecordingPainter painter;
	painter.push_local_rect(Rect(10, 20, 30, 40));
	// The clip is given relative to the local rectangle but kept in display coordinates: (0,0)
	// plus the local origin (10,20) gives the logged (10,20,5,5).
	painter.push_clip_rect(Rect(0, 0, 5, 5));
	painter.draw_line(Point(1, 2), Point(3, 4), Color(5, 6, 7), 1, 255);
	painter.set_display_title("title", "icon");
	EXPECT_EQ(painter.texts(), Lines({
									   "get_display_size",
									   "set_local_rect (10,20,30,40)",
									   "set_clip_rect true (10,20,5,5)",
									   "draw_line (1,2) (3,4) (5,6,7) 1 255",
									   "set_display_title \"title\" \"icon\"",
							   }));
	// This is a reference into the calls vector, so no further logged operation may come before
	// its last use: growth could move the elements.
	const RecordingPainter::Call &line = painter.calls[3];
	EXPECT_EQ(line.local, Rect(10, 20, 30, 40));
	EXPECT_TRUE(line.clipping);
	EXPECT_EQ(line.clip, Rect(10, 20, 5, 5));
	EXPECT_FALSE(painter.calls[0].clipping);
}

TEST_F(RecordingPainterTest, PaintsFillsAndOutlinesIntoThePicture) {
	RecordingPainter painter;
	painter.set_display_size(Point(8, 6));
	painter.draw_rect(Point(0, 0), Point(4, 3), Color(1, 1, 1));
	// Spans x 5 to 14, of which only 5 to 7 lie on the 8-wide display.
	painter.draw_fill_rect(Point(5, 1), Point(10, 2), Color(2, 2, 2)); // cut to the display
	// Starts one pixel left of the display, so only x = 0 of its two pixels is painted.
	painter.draw_fill_rect(Point(-1, 4), Point(2, 1), Color(3, 3, 3));
	// The area is one column wider than the display; column 8 reads as black, equal to the
	// background, hence the final dots.
	EXPECT_EQ(painter.picture(Rect(0, 0, 9, 6)), Lines({
														   "####.....",
														   "#..#.###.",
														   "####.###.",
														   ".........",
														   "#........",
														   ".........",
												   }));
	EXPECT_EQ(painter.pixel(6, 2), Color(2, 2, 2));
	EXPECT_EQ(painter.pixel(8, 2), Color()); // outside the display

	painter.clear_picture(Color(9, 9, 9));
	EXPECT_EQ(painter.pixel(0, 0), Color(9, 9, 9));
	// Dots mean equal to the background, which clear_picture has just changed too, not black.
	EXPECT_EQ(painter.picture(Rect(0, 0, 2, 1)), Lines({ ".." }));
}

TEST_F(RecordingPainterTest, KeepsBitmapsInMemory) {
	RecordingPainter painter;
	// A zero width is refused with the invalid id.
	EXPECT_EQ(painter.create_bitmap(Point(0, 3), MODE_PIXMAP, false), -1);
	BitmapID bitmap = painter.create_bitmap(Point(3, 2), MODE_ALPHA_MASK, true);
	EXPECT_TRUE(painter.is_bitmap_valid(bitmap));
	EXPECT_EQ(painter.get_bitmap_size(bitmap), Point(3, 2));
	painter.set_bitmap_pixel(bitmap, Point(2, 1), Color(4, 5, 6), 7);
	painter.set_bitmap_pixel(bitmap, Point(3, 1), Color(4, 5, 6), 7); // outside: ignored
	EXPECT_EQ(painter.get_bitmap_pixel(bitmap, Point(2, 1)), Color(4, 5, 6));
	EXPECT_EQ(painter.get_bitmap_alpha(bitmap, Point(2, 1)), 7);
	EXPECT_EQ(painter.get_bitmap_alpha(bitmap, Point(0, 0)), 255);
	EXPECT_EQ(painter.get_bitmap(bitmap)->mode, MODE_ALPHA_MASK);

	painter.add_image("res://icon.png", Point(2, 1), { Color(10, 0, 0), Color(0, 10, 0) });
	BitmapID icon = painter.load_bitmap("res://icon.png");
	// Ids are handed out in sequence, shared by created and loaded bitmaps.
	EXPECT_EQ(icon, bitmap + 1);
	EXPECT_EQ(painter.get_bitmap_pixel(icon, Point(1, 0)), Color(0, 10, 0));
	EXPECT_EQ(painter.load_bitmap("res://missing.png"), -1);

	// Neither the refused creation nor the missing image counts as live.
	EXPECT_EQ(painter.live_bitmap_count(), 2);
	painter.remove_bitmap(bitmap);
	EXPECT_FALSE(painter.is_bitmap_valid(bitmap));
	EXPECT_EQ(painter.get_bitmap_size(bitmap), Point());
	EXPECT_EQ(painter.live_bitmap_count(), 1);
}

TEST_F(RecordingPainterTest, PaintsUprightBitmapsModulatedAndWithoutTransparentPixels) {
	RecordingPainter painter;
	painter.set_display_size(Point(10, 10));
	BitmapID bitmap = painter.create_bitmap(Point(2, 2), MODE_PIXMAP, true);
	painter.set_bitmap_pixel(bitmap, Point(0, 0), Color(200, 100, 50), 255);
	painter.set_bitmap_pixel(bitmap, Point(1, 0), Color(255, 255, 255), 0);
	painter.set_bitmap_pixel(bitmap, Point(0, 1), Color(255, 255, 255), 255);
	painter.set_bitmap_pixel(bitmap, Point(1, 1), Color(255, 255, 255), 255);
	painter.push_local_rect(Rect(4, 4, 6, 6));
	painter.draw_bitmap(bitmap, Point(1, 1), Color(255, 255, 255));
	// Local (4,1) lands on display (8,5); the white source row times (255,0,0) gives red at x 8
	// and 9, the last columns inside the local rectangle.
	painter.draw_bitmap(bitmap, Point(4, 1), Rect(0, 1, 2, 1), Color(255, 0, 0)); // one row, red only
	EXPECT_EQ(painter.pixel(5, 5), Color(200, 100, 50));
	EXPECT_EQ(painter.pixel(6, 5), Color()); // alpha 0
	EXPECT_EQ(painter.pixel(6, 6), Color(255, 255, 255));
	EXPECT_EQ(painter.pixel(8, 5), Color(255, 0, 0));
	EXPECT_EQ(painter.pixel(9, 5), Color(255, 0, 0));
	EXPECT_EQ(painter.picture(Rect(4, 4, 6, 4)), Lines({ "......", ".#..##", ".##...", "......" }));
}

TEST_F(RecordingPainterTest, AnswersAFixedDisplay) {
	RecordingPainter painter;
	EXPECT_EQ(painter.get_display_size(), Point(640, 480));
	EXPECT_EQ(painter.local, Rect(0, 0, 640, 480));
	painter.fullscreen_modes = { Point(800, 600) };
	EXPECT_EQ(painter.get_fullscreen_mode_count(), 1);
	EXPECT_EQ(painter.get_fullscreen_mode(0), Point(800, 600));
	// An index past the list yields an empty size.
	EXPECT_EQ(painter.get_fullscreen_mode(1), Point());
	painter.set_fullscreen(true, 0);
	EXPECT_TRUE(painter.is_fullscreen());
	// No bitmap 3 exists here; the id is stored as given.
	painter.set_cursor_bitmap(3, Point(1, 2));
	EXPECT_EQ(painter.cursor_bitmap, 3);
	EXPECT_EQ(painter.cursor_hotspot, Point(1, 2));
}
