/*
 * Checks how separators and custom labels measure and draw themselves, by recording the painter's
 * calls. The separator tests fix the skin's line box and margin first, then compare a separator's
 * calls with those of the same box drawn directly at a worked-out place. The label tests skip that
 * setup and follow which font a label ends up with, then its size and baseline.
 */
#include <gtest/gtest.h>

#include "gui/base/skin.h"
#include "gui/widgets/custom_label.h"
#include "gui/widgets/separator.h"
#include "tests/gui/support/widget_fixture.h"

using namespace GUI;

class SeparatorTest : public WidgetTest {
protected:
	void SetUp() override {
		WidgetTest::SetUp();
		// A line box of minimum 4 x 4.
		skin->set_stylebox(SB_SEPARATOR, StyleBox(2, Color(9, 9, 9), Color(1, 1, 1), Color(2, 2, 2), false));
		skin->set_constant(C_SEPARATOR_EXTRA_MARGIN, 3);
	}
	// The calls of the line box drawn at p_pos, p_size.
	Lines line_at(const Point &p_pos, const Point &p_size) {
		// Drops the calls recorded before, so the result holds this box alone.
		painter->calls.clear();
		painter->draw_stylebox(skin->get_stylebox(SB_SEPARATOR), p_pos, p_size);
		return painter->texts();
	}
};

TEST_F(SeparatorTest, TheLineCrossesTheMiddleAwayFromItsEnds) {
	struct Case {
		const char *name;
		Separator *line;
		Point size;
		Point minimum;
		Rect box; // where the line box is drawn
	};
	// Across the line the margin of 3 counts twice in the minimum: 4 + 2 x 3 = 10. Along it, it
	// only shortens what is drawn: 100 - 2 x 3 = 94, from 3. The odd case rounds down, (9 - 4) / 2
	// = 2, and its line of 3 is shorter than the box's minimum of 4.
	Case cases[] = {
		{ "horizontal", make<HSeparator>(), Point(100, 20), Point(4, 10), Rect(3, 8, 94, 4) },
		{ "vertical", make<VSeparator>(), Point(20, 100), Point(10, 4), Rect(8, 3, 4, 94) },
		{ "horizontal, odd", make<HSeparator>(), Point(9, 9), Point(4, 10), Rect(3, 2, 3, 4) },
	};
	for (Case &c : cases) {
		SCOPED_TRACE(c.name);
		// Must come before measuring: a separator outside a window has a minimum of zero.
		put(c.line, Rect(0, 0, 0, 0));
		EXPECT_EQ(c.line->get_minimum_size(), c.minimum);
		EXPECT_EQ(drawn(c.line, c.size), line_at(c.box.pos, c.box.size));
	}
}

TEST_F(SeparatorTest, ADefaultSkinSeparatorIsOnlyAsHighAsItsLine) {
	// Replaces the box and margin of SetUp, so the expected size is read back from the skin.
	skin->set_default();
	HSeparator *line = put(make<HSeparator>(), Rect(0, 0, 0, 0));
	Point box = painter->get_stylebox_min_size(skin->get_stylebox(SB_SEPARATOR));
	EXPECT_EQ(line->get_minimum_size(), Point(box.x, box.y + 2 * skin->get_constant(C_SEPARATOR_EXTRA_MARGIN)));
	HSeparator *alone = make<HSeparator>();
	EXPECT_EQ(alone->get_minimum_size(), Point()); // outside a window
	pool_delete(alone);
}

TEST_F(WidgetTest, ACustomLabelChoosesItsOwnFontForTheTextOnly) {
	FontID second = painter->create_font(20, 15);
	skin->set_font(FONT_TOOLTIP, second);
	struct Case {
		const char *name;
		CustomLabel *label;
		FontID font;
	};
	Case cases[] = {
		{ "no choice", make<CustomLabel>("a"), skin->get_font(FONT_LABEL) },
		{ "a skin font", make<CustomLabel>(FONT_TOOLTIP, "a"), second },
		{ "past the skin's fonts", make<CustomLabel>(99, "a"), 0 },
	};
	for (Case &c : cases) {
		SCOPED_TRACE(c.name);
		put(c.label, Rect(0, 0, 0, 0));
		EXPECT_EQ(c.label->font(FONT_LABEL), c.font);
		EXPECT_EQ(c.label->font(FONT_BUTTON), skin->get_font(FONT_BUTTON));
		// A font set on the label wins over its skin font, even over index 99.
		c.label->set_font(second);
		EXPECT_EQ(c.label->font(FONT_LABEL), second);
		EXPECT_EQ(c.label->get_font(), second);
	}
	CustomLabel *label = cases[2].label;
	EXPECT_EQ(label->get_skin_font(), 99);
	// Both choices must be withdrawn to reach the skin's label font; index 99 alone would still
	// give 0.
	label->set_font(INVALID_FONT_ID);
	label->set_skin_font(-1);
	EXPECT_EQ(label->font(FONT_LABEL), skin->get_font(FONT_LABEL));
}

TEST_F(WidgetTest, ACustomLabelDrawsAndMeasuresInItsFont) {
	FontID tall = painter->create_font(30, 24);
	BitmapID glyphs = painter->create_bitmap(Point(10, 30), MODE_ALPHA_MASK, true);
	painter->font_add_char(tall, 'a', glyphs, Rect(0, 0, 10, 30), 0);
	CustomLabel *label = make<CustomLabel>("a");
	label->set_font(tall);
	put(label, Rect(0, 0, 0, 0));
	int margin = skin->get_constant(C_LABEL_MARGIN);
	EXPECT_EQ(label->get_minimum_size(), Point(10 + 2 * margin, 30 + 2 * margin));
	// The baseline is the inset of 3 plus the font's ascent of 24.
	EXPECT_EQ(texts_of(drawn(label, Point(40, 40))), Lines({ "(3,27) a (0,0,0)" }));
	// Clears earlier redraw requests, so the empty list below speaks for set_font alone.
	settle();
	label->set_font(0);
	EXPECT_EQ(dirty_rects(), Lines()); // asks for nothing
}
