/*
 * Checks how a label cuts its text into lines, measures them and draws them. The fixture installs
 * a small font with known glyph widths, so sizes and positions can be worked out by hand, and a
 * painter that records its calls in place of real output. Labels are placed in a window first,
 * because they measure their lines there, and are then drawn directly at a size the test chooses.
 */
#include <gtest/gtest.h>

#include "gui/containers/fixed_container.h"
#include "gui/widgets/label.h"
#include "tests/gui/support/gui_fixture.h"
#include "tests/gui/support/text_painter.h"
#include "tests/support/report_recorder.h"
#include "tests/support/test_text.h"

using namespace GUI;

class LabelTest : public GuiTest {
protected:
	FixedContainer *box = nullptr;

	RecordingPainter *make_painter() override { return new TextPainter; }

	// The label font: height 10, ascent 8; 'a' 5 wide, 'b' 7, 'W' 20, other
	// characters 0.
	void SetUp() override {
		GuiTest::SetUp();
		// The three glyphs lie side by side and fill the bitmap: 5 + 7 + 20 = 32 columns.
		BitmapID glyphs = painter->create_bitmap(Point(32, 10), MODE_ALPHA_MASK, true);
		FontID font = painter->create_font(10, 8);
		painter->font_add_char(font, 'a', glyphs, Rect(0, 0, 5, 10), 0);
		painter->font_add_char(font, 'b', glyphs, Rect(5, 0, 7, 10), 0);
		painter->font_add_char(font, 'W', glyphs, Rect(12, 0, 20, 10), 0);
		// Must be set before a label enters the window, as the label measures its lines with this
		// font then.
		skin->set_font(FONT_LABEL, font);
		box = fixed_root(Point(200, 100));
	}

	// Adding the label to the root's container brings it into a window, so its lines are already
	// measured on return.
	Label *label_of(const String &p_text, int p_align = Label::ALIGN_LEFT) {
		Label *label = make<Label>(p_text, p_align);
		box->add_frame(label);
		return label;
	}

	// Calls draw() directly, so p_size need not match the place the container gave the label.
	// Clearing the calls first keeps earlier drawing out of the result.
	Lines drawn(Label *p_label, const Point &p_size) {
		painter->calls.clear();
		p_label->draw(Point(), p_size, Rect(Point(), p_size));
		return painter->calls_to("draw_text");
	}
};

TEST_F(LabelTest, TheTextIsCutIntoLinesAtLineFeeds) {
	struct Case {
		const char *text;
		std::vector<int> ends;
		std::vector<int> widths;
		Lines lines;
	};
	// A line's end is the index of its line feed, or the text's length for the last line: "a\nb"
	// gives 1 and 3. A feed at the end opens one more, empty line, while an empty text has no line
	// at all.
	const Case cases[] = {
		{ "ab", { 2 }, { 12 }, { "ab" } },
		{ "a\nb", { 1, 3 }, { 5, 7 }, { "a", "b" } },
		{ "a\n", { 1, 2 }, { 5, 0 }, { "a", "" } },
		{ "\n", { 0, 1 }, { 0, 0 }, { "", "" } },
		{ "a\r\nbb", { 2, 5 }, { 5, 14 }, { "a\r", "bb" } }, // a carriage return is an ordinary character
		{ "", {}, {}, {} },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		Label *label = label_of(c.text);
		// Stops the test on a wrong count, since the loop below indexes the expected values by
		// line.
		ASSERT_EQ(label->get_line_count(), int(c.lines.size()));
		for (int i = 0; i < label->get_line_count(); i++) {
			const Label::LineCache &line = label->get_line_cache()[i];
			EXPECT_EQ(line.end, c.ends[i]);
			EXPECT_EQ(line.width, c.widths[i]);
			EXPECT_EQ(utf8_of(line.text), c.lines[i]);
		}
		pool_delete(label);
	}
}

TEST_F(LabelTest, TheMinimumSizeHoldsTheLinesTheMarginsAndTheShadow) {
	struct Case {
		const char *text;
		int shadow_size;
		Point shadow_offset;
		Point size;
	};
	// The margins take 3 on each side, so "ab" needs 12 + 6 by 10 + 6. A shadow size of 2 adds 4
	// both ways, and an offset adds its absolute value, so (-3,-1) costs as much as (3,1). An
	// empty text gets no room for a shadow.
	const Case cases[] = {
		{ "", 0, Point(), Point(6, 6) }, // the margins alone
		{ "", 2, Point(3, 1), Point(6, 6) },
		{ "ab", 0, Point(), Point(18, 16) },
		{ "ab\nW", 0, Point(), Point(26, 26) },
		{ "ab", 2, Point(), Point(22, 20) },
		{ "ab", 0, Point(3, 1), Point(21, 17) },
		{ "ab", 0, Point(-3, -1), Point(21, 17) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		Label *label = label_of(c.text);
		label->set_shadow_size(c.shadow_size);
		label->set_shadow_offset(c.shadow_offset);
		EXPECT_EQ(label->get_minimum_size(), c.size);
		pool_delete(label);
	}
	Label *loose = make<Label>("ab");
	EXPECT_EQ(loose->get_minimum_size(), Point()); // outside a window: what was set
	pool_delete(loose);
}

TEST_F(LabelTest, LinesAreDrawnAlignedOnTheirBaselines) {
	struct Case {
		const char *text;
		int align;
		Point size;
		Lines drawn;
	};
	// The baseline is the margin of 3 plus the ascent of 8, and each further line is 10 lower.
	// Right alignment gives 30 - 3 - 12 = 15 for "ab". Centring ignores the margin and rounds
	// down: 18 / 2 and 19 / 2 both give 9. An unknown alignment starts at 0, without the margin.
	const Case cases[] = {
		{ "ab", Label::ALIGN_LEFT, Point(30, 16), { "(3,11) ab (0,0,0)" } },
		{ "ab", Label::ALIGN_CENTER, Point(30, 16), { "(9,11) ab (0,0,0)" } },
		{ "ab", Label::ALIGN_CENTER, Point(31, 16), { "(9,11) ab (0,0,0)" } },
		{ "ab", Label::ALIGN_RIGHT, Point(30, 16), { "(15,11) ab (0,0,0)" } },
		{ "ab", 7, Point(30, 16), { "(0,11) ab (0,0,0)" } },
		{ "WW", Label::ALIGN_CENTER, Point(30, 16), { "(-5,11) WW (0,0,0)" } }, // wider than the label
		{ "a\nbb", Label::ALIGN_RIGHT, Point(30, 26), { "(22,11) a (0,0,0)", "(13,21) bb (0,0,0)" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.align));
		Label *label = label_of(c.text, c.align);
		EXPECT_EQ(drawn(label, c.size), c.drawn);
		pool_delete(label);
	}
}

TEST_F(LabelTest, TheShadowIsDrawnFirstInOneOrFourCopies) {
	struct Case {
		int shadow_size;
		Point offset;
		int align;
		Lines drawn;
	};
	const char *shade = " ab (170,170,170)";
	// An offset alone gives one copy. A size gives four, to the right, left, below and above the
	// offset text. A positive size also moves the text inwards, from (3,11) to (5,13) for 2. A
	// negative one does not: with -1 and an offset of (2,0) the copies surround (5,11), in
	// mirrored order, and the text stays at (3,11).
	const Case cases[] = {
		{ 0, Point(), Label::ALIGN_LEFT, { "(3,11) ab (0,0,0)" } },
		{ -2, Point(), Label::ALIGN_LEFT, { "(3,11) ab (0,0,0)" } },
		{ 0, Point(3, 1), Label::ALIGN_LEFT, { std::string("(6,12)") + shade, "(3,11) ab (0,0,0)" } },
		{ 2, Point(), Label::ALIGN_LEFT,
				{ std::string("(7,13)") + shade, std::string("(3,13)") + shade, std::string("(5,15)") + shade,
						std::string("(5,11)") + shade, "(5,13) ab (0,0,0)" } },
		{ 2, Point(), Label::ALIGN_RIGHT,
				{ std::string("(15,13)") + shade, std::string("(11,13)") + shade, std::string("(13,15)") + shade,
						std::string("(13,11)") + shade, "(13,13) ab (0,0,0)" } },
		{ -1, Point(2, 0), Label::ALIGN_LEFT,
				{ std::string("(4,11)") + shade, std::string("(6,11)") + shade, std::string("(5,10)") + shade,
						std::string("(5,12)") + shade, "(3,11) ab (0,0,0)" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::to_string(c.shadow_size) + " " + to_text(c.offset));
		Label *label = label_of("ab", c.align);
		label->set_shadow_size(c.shadow_size);
		label->set_shadow_offset(c.offset);
		EXPECT_EQ(drawn(label, Point(30, 16)), c.drawn);
		pool_delete(label);
	}
}

TEST_F(LabelTest, TheSameTextNeitherRebuildsNorRedraws) {
	Probe<Label> *label = probe<Label>("label", "ab");
	box->add_frame(label, Point(0, 0), Point(30, 16));
	settle();
	const Label::LineCache *lines = label->get_line_cache();
	label->set_text("ab");
	// The same pointer shows that the cached lines were kept and not built anew.
	EXPECT_EQ(label->get_line_cache(), lines);
	EXPECT_EQ(events, Lines());
	label->set_text("abb");
	EXPECT_EQ(events, Lines({ "label update" }));
	// 5 + 7 + 7, measured again with the new text.
	EXPECT_EQ(label->get_line_cache()[0].width, 19);
	EXPECT_EQ(utf8_of(label->get_text()), "abb");
	label->set_text("");
	// A text without lines has no cache, and drawing it must cope with that.
	EXPECT_EQ(label->get_line_cache(), nullptr);
	EXPECT_EQ(drawn(label, Point(30, 16)), Lines());
}

TEST_F(LabelTest, ALabelMeasuresOnlyInAWindowWithRoot) {
	ReportRecorder recorder;
	Label *label = make<Label>("ab");
	EXPECT_EQ(label->get_line_cache(), nullptr); // not measured outside a window
	// A window without a parent that is not a root either, so the label finds neither skin nor
	// painter through it.
	Window *rootless = make<Window>(nullptr, Window::MODE_NORMAL, Window::SIZE_NORMAL);
	label->set_window(rootless);
	EXPECT_EQ(gui_messages(recorder), Lines({ "No root", "No root" })); // the skin, then the painter
	EXPECT_EQ(label->get_line_cache(), nullptr);
	// Taken out of the rootless window first, so that the label can be measured in the box and
	// does not depend on the window deleted at the end.
	label->set_window(nullptr);
	box->add_frame(label);
	EXPECT_EQ(label->get_line_count(), 1);
	EXPECT_EQ(utf8_of(label->get_type()), "Label");
	EXPECT_FALSE(label->can_fill_vertical());
	EXPECT_TRUE(label->can_fill_horizontal());
	pool_delete(rootless);
}
