/*
 * Checks how pushed local and clip rects combine, and what is restored when they are popped. A
 * push works out an absolute rect from the current top of the stacks and hands it to
 * set_local_rect or set_clip_rect; a pop hands over the entry below again. RecordingPainter keeps
 * the latest values in local, clip and clipping, and the calls themselves in its record. Reports
 * of misuse are caught by a ReportRecorder, which must exist before the call that is to be
 * reported.
 */
#include <gtest/gtest.h>

#include "tests/gui/support/recording_painter.h"
#include "tests/support/pool_fixture.h"

using namespace GUI;

class PainterStacksTest : public PoolTest {};

TEST_F(PainterStacksTest, AClipRectIsPlacedInTheLocalRectAndCutToIt) {
	RecordingPainter painter;
	painter.push_local_rect(Rect(50, 40, 20, 20));
	painter.push_clip_rect(Rect(0, 0, 10, 10));
	EXPECT_TRUE(painter.clipping);
	EXPECT_EQ(painter.clip, Rect(50, 40, 10, 10));
	painter.pop_clip_rect();

	painter.push_clip_rect(Rect(15, -5, 10, 10)); // reaches past the right and top
	// In display coordinates the clip is (65,35,10,10). The local rect ends at x 70 and starts at
	// y 40, which leaves 5 by 5.
	EXPECT_EQ(painter.clip, Rect(65, 40, 5, 5));
	// A nested clip is cut to the one below it too.
	painter.push_clip_rect(Rect(10, 0, 8, 20));
	// Its position counts from the local rect, not from the clip below: (60,40,8,20) meets
	// (65,40,5,5) from x 65 to 68.
	EXPECT_EQ(painter.clip, Rect(65, 40, 3, 5));
	painter.pop_clip_rect();
	EXPECT_EQ(painter.clip, Rect(65, 40, 5, 5));
}

TEST_F(PainterStacksTest, ALocalRectIsOffsetButNotCut) {
	RecordingPainter painter;
	painter.push_local_rect(Rect(50, 40, 20, 20));
	painter.push_local_rect(Rect(10, 5, 100, 100));
	EXPECT_EQ(painter.local, Rect(60, 45, 100, 100));
	painter.pop_local_rect();
	EXPECT_EQ(painter.local, Rect(50, 40, 20, 20));
	painter.pop_local_rect();
	// An empty stack stands for the whole display.
	EXPECT_EQ(painter.local, Rect(0, 0, 640, 480));
	EXPECT_EQ(painter.calls_to("set_local_rect"),
			std::vector<std::string>({ "(50,40,20,20)", "(60,45,100,100)", "(50,40,20,20)", "(0,0,640,480)" }));
}

TEST_F(PainterStacksTest, TheLastPopTurnsClippingOff) {
	RecordingPainter painter;
	painter.push_clip_rect(Rect(1, 2, 3, 4));
	painter.push_clip_rect(Rect(0, 0, 100, 100));
	painter.pop_clip_rect();
	painter.pop_clip_rect();
	// The second clip is larger than the first and is cut to it, so the same rect is set three
	// times: by both pushes and by the first pop.
	EXPECT_EQ(painter.calls_to("set_clip_rect"), std::vector<std::string>({ "true (1,2,3,4)", "true (1,2,3,4)", "true (1,2,3,4)", "false (0,0,0,0)" }));
}

TEST_F(PainterStacksTest, ResetsEmptyBothStacks) {
	RecordingPainter painter;
	painter.set_display_size(Point(320, 200));
	painter.push_local_rect(Rect(5, 5, 10, 10));
	painter.push_clip_rect(Rect(0, 0, 4, 4));
	painter.reset_clip_rect_stack();
	painter.reset_local_rect_stack();
	EXPECT_FALSE(painter.clipping);
	EXPECT_EQ(painter.local, Rect(0, 0, 320, 200));

	ReportRecorder recorder;
	// Popping now proves that the stacks themselves were emptied, and not just the current rects
	// put back.
	painter.pop_clip_rect();
	painter.pop_local_rect();
	EXPECT_EQ(gui_messages(recorder), std::vector<std::string>({ "Clip Rect stack is Empty!", "Local Rect stack is Empty!" }));
}

TEST_F(PainterStacksTest, MisuseIsReportedAndChangesNothing) {
	struct Case {
		const char *what;
		void (*misuse)(RecordingPainter &);
		const char *message;
	};
	const Case cases[] = {
		{ "129th clip", [](RecordingPainter &p) { p.push_clip_rect(Rect(1, 1, 5, 5)); }, "Clip Rect stack is Full!" },
		{ "129th local", [](RecordingPainter &p) { p.push_local_rect(Rect(1, 1, 5, 5)); }, "Local Rect stack is Full!" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		RecordingPainter painter;
		for (int i = 0; i < 128; i++)
			c.misuse(painter);
		Rect local = painter.local;
		Rect clip = painter.clip;
		size_t calls = painter.calls.size();

		ReportRecorder recorder;
		c.misuse(painter);
		EXPECT_EQ(gui_messages(recorder), std::vector<std::string>({ c.message }));
		// For clips the call count is the telling check, as one more equal clip would leave the
		// rect at (1,1,5,5) anyway. A further local rect would show by itself, moving from
		// (128,128) to (129,129).
		EXPECT_EQ(painter.calls.size(), calls);
		EXPECT_EQ(painter.local, local);
		EXPECT_EQ(painter.clip, clip);
		// The 128 entries are all still there.
		recorder.clear();
		// The full stack takes 128 pops in silence and the empty one reports 128 times. An entry
		// lost to the refused push would make it 129.
		for (int i = 0; i < 128; i++) {
			painter.pop_clip_rect();
			painter.pop_local_rect();
		}
		EXPECT_EQ(gui_messages(recorder).size(), 128u); // one of the two stacks was empty all along
	}
}

TEST_F(PainterStacksTest, DrawingHappensInTheLocalRectAndInsideTheClip) {
	RecordingPainter painter;
	painter.push_local_rect(Rect(10, 10, 6, 4));
	painter.push_clip_rect(Rect(1, 1, 3, 10));
	painter.draw_fill_rect(Point(-2, -2), Point(20, 20), Color(255, 0, 0));
	RecordingPainter::Call fill = painter.calls_named("draw_fill_rect").at(0);
	EXPECT_EQ(fill.local, Rect(10, 10, 6, 4));
	EXPECT_TRUE(fill.clipping);
	// The clip becomes (11,11,3,10) on the display and is cut at y 14, where the local rect ends,
	// so 3 rows remain.
	EXPECT_EQ(fill.clip, Rect(11, 11, 3, 3));
	EXPECT_EQ(painter.picture(Rect(9, 9, 8, 6)), std::vector<std::string>({
														 "........",
														 "........",
														 "..###...",
														 "..###...",
														 "..###...",
														 "........",
												 }));
}
