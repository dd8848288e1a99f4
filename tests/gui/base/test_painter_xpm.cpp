/*
 * Feeds small XPM images to load_xpm and checks the bitmap that comes out, or the refusal. A test
 * writes its lines as strings, load() copies them into exact-size blocks and passes them to a
 * RecordingPainter, and the outcome is read back from the logged create_bitmap call and from the
 * pixels. Refusals are judged by the returned id and the recorded messages, and some also by the
 * static pool's block count. The painter is made after the pool fixture is set up and deleted
 * before it is torn down.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "tests/gui/support/recording_painter.h"
#include "tests/support/pool_fixture.h"

using namespace GUI;

typedef std::vector<std::string> Lines;

// XPM lines in blocks of exactly their own size, and the array of them
// likewise, so that a read past any line or past the last one is caught
// under the sanitizers.
class XpmLines {
	// Owns the characters; array holds bare pointers to these blocks. Growing the vector moves the
	// owners and not the blocks, so the pointers stay good.
	std::vector<std::unique_ptr<char[]>> texts;
	std::unique_ptr<const char *[]> array;
	int count = 0;

public:
	// An empty list still gets one slot, left unset, while count stays 0.
	explicit XpmLines(const Lines &p_lines) :
			array(new const char *[p_lines.size() ? p_lines.size() : 1]), count(int(p_lines.size())) {
		for (size_t i = 0; i < p_lines.size(); i++) {
			// One byte more than the text for its terminating zero, so ".." takes 3 bytes.
			texts.emplace_back(new char[p_lines[i].size() + 1]);
			memcpy(texts.back().get(), p_lines[i].c_str(), p_lines[i].size() + 1);
			array[i] = texts.back().get();
		}
	}
	const char **lines() { return array.get(); }
	int size() const { return count; }
};

class PainterXpmTest : public PoolTest {
protected:
	RecordingPainter *painter = nullptr;

	void SetUp() override {
		PoolTest::SetUp();
		painter = new RecordingPainter;
	}
	void TearDown() override {
		delete painter;
		PoolTest::TearDown();
	}

	// The copied lines are freed on return, so a bitmap read afterwards must not refer back to
	// them.
	BitmapID load(const Lines &p_lines) {
		XpmLines xpm(p_lines);
		return painter->load_xpm(xpm.lines(), xpm.size());
	}
	// Every pixel of the bitmap as "(r,g,b)/alpha", row by row.
	std::vector<std::string> pixels(BitmapID p_bitmap) {
		std::vector<std::string> result;
		const RecordingPainter::Bitmap *bitmap = painter->get_bitmap(p_bitmap);
		// A missing bitmap gives an empty list, so the comparison fails instead of the loop
		// reading through null.
		if (!bitmap)
			return result;
		for (int y = 0; y < bitmap->size.y; y++)
			for (int x = 0; x < bitmap->size.x; x++)
				result.push_back(to_text(painter->get_bitmap_pixel(p_bitmap, Point(x, y))) + "/" +
						std::to_string(painter->get_bitmap_alpha(p_bitmap, Point(x, y))));
		return result;
	}
};

TEST_F(PainterXpmTest, ReadsAnImage) {
	// The values line is width, height, number of colours and characters per pixel, followed by
	// the colour lines and then the rows.
	BitmapID bitmap = load({ "2 1 1 1", ". c #0000FF", ".." });
	ASSERT_GE(bitmap, 0);
	EXPECT_EQ(painter->calls_to("create_bitmap"), Lines({ "(2,1) 1 false" }));
	EXPECT_EQ(pixels(bitmap), Lines({ "(0,0,255)/255", "(0,0,255)/255" }));
}

TEST_F(PainterXpmTest, ReadsColoursAndKeys) {
	// 1 values line, 5 colour lines and 2 rows make 8 lines, so the ninth is spare. A row is 3
	// pixels of 2 characters: "aabbc." splits into aa, bb and c.
	BitmapID bitmap = load({
			"3\t2 5 2 extra fields ignored", // a tab separates as a space does
			"aa c #102030",
			"bb\tc\t#F", // digits not given stay 0
			"c. #00ff00", // no c key: still a colour
			"aa c #FFFFFF", // a key defined twice: the first line wins
			"dd c None", // anything but a number is opaque black
			"aabbc.",
			"ddzzaa", // zz: undefined, opaque black
			"lines after the last row are not read",
	});
	ASSERT_GE(bitmap, 0);
	// The single digit of #F is the high digit of red, 0xF0 = 240.
	EXPECT_EQ(pixels(bitmap), Lines({ "(16,32,48)/255", "(240,0,0)/255", "(0,255,0)/255", "(0,0,0)/255", "(0,0,0)/255", "(16,32,48)/255" }));
	EXPECT_EQ(painter->calls_to("create_bitmap"), Lines({ "(3,2) 1 false" }));
}

TEST_F(PainterXpmTest, MagentaIsTransparent) {
	for (const char *colour : { "#FF00FF", "#ff00ff", "#Ff00fF" }) {
		SCOPED_TRACE(colour);
		// The log grows across loads; without this the second colour would find two create_bitmap
		// calls.
		painter->calls.clear();
		BitmapID bitmap = load({ "2 1 2 1", std::string("x c ") + colour, "o c #FF00FE", "xo" });
		EXPECT_EQ(painter->calls_to("create_bitmap"), Lines({ "(2,1) 1 true" }));
		// A transparent pixel reads back as black with alpha 0, while #FF00FE, one step away in
		// blue, stays opaque.
		EXPECT_EQ(pixels(bitmap), Lines({ "(0,0,0)/0", "(255,0,254)/255" }));
	}
}

TEST_F(PainterXpmTest, ImagesPastTheLimitsAreRefused) {
	struct Case {
		const char *values;
		const char *message;
	};
	// Cases with two faults fix the order of the checks: 7 characters per pixel is reported ahead
	// of a height of 40000.
	const Case cases[] = {
		{ "16 16 32767 1", "XPM data wth colors > 32766 not supported" },
		{ "16 16 2 6", "XPM data with characters per pixel > 5 " },
		{ "40000 16 2 1", "Image width > 32767 pixels for data\n" },
		{ "16 40000 2 1", "Image height > 32767 pixels for data\n" },
		{ "99999999999 99999999999 99999999999 9", "XPM data wth colors > 32766 not supported" }, // checked in this order
		{ "16 40000 2 7", "XPM data with characters per pixel > 5 " },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.values);
		ReportRecorder recorder;
		// Three lines are too few for these sizes (16 rows and 2 colours need 19), yet the limit
		// is what gets reported, so limits are checked before the line count.
		EXPECT_EQ(load({ c.values, ". c #000000", "................" }), -1);
		EXPECT_EQ(gui_messages(recorder), Lines({ c.message }));
	}
	EXPECT_TRUE(painter->calls_to("create_bitmap").empty());
}

TEST_F(PainterXpmTest, IncompleteImagesAreRefusedBeforeAnyBitmapIsMade) {
	struct Case {
		const char *what;
		Lines lines;
		const char *message; // "" for a refusal without a report
	};
	// The lines needed are 1 + colours + height: "2 2 2 1" needs 5. Line numbers in the messages
	// count from 0, the values line, and a row needs width times characters per pixel: 2 pixels of
	// 2 characters need 4.
	const Case cases[] = {
		{ "no lines", {}, "XPM data truncated: 0 of 1 lines" },
		{ "no colour lines", { "2 2 2 1" }, "XPM data truncated: 1 of 5 lines" },
		{ "a row missing", { "2 2 1 1", ". c #0000FF", ".." }, "XPM data truncated: 3 of 4 lines" },
		{ "a short row", { "3 2 1 1", ". c #0000FF", "...", ".." }, "XPM data truncated: line 3 holds 2 of 3 characters" },
		{ "a short row of wide keys", { "2 1 1 2", ".. c #0000FF", "..." }, "XPM data truncated: line 2 holds 3 of 4 characters" },
		{ "an empty row", { "1 1 1 1", ". c #0000FF", "" }, "XPM data truncated: line 2 holds 0 of 1 characters" },
		{ "a short colour line", { "1 1 2 3", "abc c #0000FF", "ab", "abc" }, "XPM data truncated: line 2 holds 2 of 3 characters" },
		{ "width 0", { "0 1 1 1", ". c #0000FF", "" }, "XPM data with no pixels: 0 x 1" },
		{ "height 0", { "1 0 1 1", ". c #0000FF" }, "XPM data with no pixels: 1 x 0" },
		{ "negative width", { "-4 1 1 1", ". c #0000FF", "...." }, "XPM data with no pixels: -4 x 1" },
		{ "an empty field", { "1  1 1 1", ". c #0000FF", "." }, "XPM data with no pixels: 1 x 0" }, // two blanks
		{ "no characters per pixel", { "1 1 1 0", " c #0000FF", "" }, "XPM data with characters per pixel < 1" },
		{ "negative characters per pixel", { "1 1 1 -2", " c #0000FF", "" }, "XPM data with characters per pixel < 1" },
		{ "no colours", { "1 1 0 1", "." }, "" },
		{ "negative colours", { "1 1 -3 1", "." }, "" },
		{ "an empty values line", { "", ". c #0000FF", "." }, "" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		// Taken anew for each case, so that a block left behind is blamed on the case that left
		// it.
		int blocks = static_pool->get_block_count();
		ReportRecorder recorder;
		EXPECT_EQ(load(c.lines), -1);
		// An empty message means that nothing at all may be reported, not that an empty report is
		// expected.
		EXPECT_EQ(gui_messages(recorder), c.message[0] ? Lines({ c.message }) : Lines());
		EXPECT_EQ(static_pool->get_block_count(), blocks);
	}
	EXPECT_TRUE(painter->calls_to("create_bitmap").empty());
	EXPECT_EQ(painter->live_bitmap_count(), 0);
}

TEST_F(PainterXpmTest, FewerLinesThanTheArrayHoldsAreAllThatIsRead) {
	XpmLines xpm({ "2 2 1 1", ". c #0000FF", "..", ".." });
	ReportRecorder recorder;
	// The count passed in decides, not the array: the fourth line exists but may not be used.
	EXPECT_EQ(painter->load_xpm(xpm.lines(), 3), -1);
	EXPECT_EQ(gui_messages(recorder), Lines({ "XPM data truncated: 3 of 4 lines" }));
	EXPECT_EQ(painter->load_xpm(nullptr, 4), -1);
	// A null line within the count is refused like a null array.
	const char *missing[] = { "1 1 1 1", nullptr, "." };
	EXPECT_EQ(painter->load_xpm(missing, 3), -1);
	EXPECT_EQ(painter->load_xpm(xpm.lines(), 4), 0);
}

// A painter whose bitmaps cannot be made.
class FullPainter : public RecordingPainter {
public:
	// The call is still logged by the base class. -5 differs from the -1 of load_xpm's own
	// refusals, so the test can tell which of the two came back.
	BitmapID create_bitmap(const Point &p_size, BitmapMode p_mode, bool p_alpha) override {
		RecordingPainter::create_bitmap(p_size, p_mode, p_alpha);
		return -5;
	}
};

TEST_F(PainterXpmTest, AFailedBitmapIsPassedOn) {
	FullPainter full;
	XpmLines xpm({ "1 1 1 1", ". c #0000FF", "." });
	int blocks = static_pool->get_block_count();
	ReportRecorder recorder;
	// The painter's own error value comes through unchanged, with no report and no pixel written
	// to the failed id.
	EXPECT_EQ(full.load_xpm(xpm.lines(), xpm.size()), -5);
	EXPECT_TRUE(recorder.reports.empty());
	EXPECT_TRUE(full.calls_to("set_bitmap_pixel").empty());
	EXPECT_EQ(static_pool->get_block_count(), blocks);
}

TEST_F(PainterXpmTest, ManyColoursAreFoundByKey) {
	// Two-character keys for 600 colours; each pixel names one.
	Lines lines = { "600 1 600 2" };
	std::string row;
	for (int i = 0; i < 600; i++) {
		// Two digits in base 90 starting at '!', so the characters run from '!' to 'z' and no key
		// holds a blank. Colour 345 gives 3 and 75, the key "$l".
		char key[3] = { char('!' + i / 90), char('!' + i % 90), 0 };
		char colour[16];
		// The number is split over red and green, which makes each colour unique: 345 = 1 * 256 +
		// 89 becomes #015900.
		snprintf(colour, sizeof(colour), " c #%02X%02X00", i / 256, i % 256);
		lines.push_back(std::string(key) + colour);
		row = key + row; // the row names the colours backwards
	}
	lines.push_back(row);
	BitmapID bitmap = load(lines);
	ASSERT_GE(bitmap, 0);
	for (int x : { 0, 1, 345, 599 }) {
		// The row was built by prepending, so pixel 0 names colour 599, read back as (2,87,0), and
		// pixel 599 names colour 0.
		int i = 599 - x;
		EXPECT_EQ(painter->get_bitmap_pixel(bitmap, Point(x, 0)), Color(Uint8(i / 256), Uint8(i % 256), 0)) << x;
	}
}
