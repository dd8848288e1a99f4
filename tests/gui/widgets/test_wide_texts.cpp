// Minimum sizes and layouts over texts wider than an int, in a skin of the
// largest numbers a theme may give: every style box margin and constant
// 4096, every font one of 4096-pixel glyphs. The widgets and containers sum
// text widths, margins, separations and their children's sizes; a sum past
// the int's range is held at its edge, never wrapped negative. Laying out
// and drawing such a window is left to the sanitizer build to watch.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "gui/containers/box_container.h"
#include "gui/containers/grid_container.h"
#include "gui/widgets/button.h"
#include "gui/widgets/label.h"
#include "gui/widgets/range.h"
#include "gui/widgets/tab_bar.h"
#include "gui/widgets/value_label.h"
#include "tests/gui/support/widget_fixture.h"

using namespace GUI;

namespace {

const int LARGEST = 4096; // the largest size a theme may give
const int EDGE = 0x7FFFFFFF; // where a sum past the int's range is held

class WideTextTest : public WidgetTest {
protected:
	FontID wide_font = INVALID_FONT_ID;
	Range range;

	void SetUp() override {
		WidgetTest::SetUp();
		// The glyph's rectangle is what is measured; the bitmap need not hold it.
		BitmapID glyph = painter->create_bitmap(Point(1, 1), MODE_ALPHA_MASK, true);
		wide_font = painter->create_font(LARGEST, LARGEST);
		painter->font_add_char(wide_font, 'W', glyph, Rect(0, 0, LARGEST, LARGEST), LARGEST);
		for (int i = 0; i < skin->get_font_count(); i++)
			skin->set_font(i, wide_font);
		// Drawn as nothing, so a box costs no fills; measured with its margins.
		StyleBox box;
		for (int side = 0; side < 4; side++)
			box.margins[side] = LARGEST;
		for (int i = 0; i < skin->get_stylebox_count(); i++)
			skin->set_stylebox(i, box);
		for (int i = 0; i < skin->get_constant_count(); i++)
			skin->set_constant(i, LARGEST);
	}

	// p_count glyphs of the wide font, each LARGEST pixels wide.
	static String ws(int p_count) {
		String text;
		for (int i = 0; i < p_count; i++)
			text += String::CharType('W');
		return text;
	}
};

} // namespace

TEST_F(WideTextTest, MinimumSizesStopAtTheIntsEdge) {
	const int half = 1 << 18; // glyphs: 2^30 pixels, half what an int holds
	const int beyond = 1 << 19; // glyphs: 2^31 pixels, one past what it holds
	const int label_height = LARGEST + 2 * LARGEST; // a line and its margins
	struct Case {
		const char *what;
		std::function<Frame *()> make;
		Point want;
	};
	const Case cases[] = {
		{ "a label one pixel too wide", [&]() { return make<Label>(ws(beyond)); }, Point(EDGE, label_height) },
		{ "a label of lines past the int's height",
				[&]() {
					String lines;
					for (int i = 0; i < beyond; i++)
						lines += "W\n";
					return make<Label>(lines);
				},
				Point(3 * LARGEST, EDGE) },
		{ "a button", [&]() { return make<Button>(ws(beyond), INVALID_BITMAP_ID); }, Point(EDGE, 6 * LARGEST) },
		{ "a tab bar",
				[&]() {
					TabBar *tabs = make<TabBar>();
					tabs->add_tab(ws(half));
					tabs->add_tab(ws(half));
					return tabs;
				},
				Point(EDGE, 3 * LARGEST) },
		{ "a value label's suffix",
				[&]() {
					ValueLabel *label = make<ValueLabel>();
					label->set_suffix(ws(beyond));
					label->set_range(&range);
					return label;
				},
				Point(EDGE, label_height) },
		{ "two labels side by side",
				[&]() {
					HBoxContainer *row = make<HBoxContainer>();
					row->add_frame(make<Label>(ws(half)));
					row->add_frame(make<Label>(ws(half)));
					return row;
				},
				Point(EDGE, label_height + 2 * LARGEST) },
		// The label fits an int; its column's frame does not.
		{ "a label in a framed column",
				[&]() {
					VBoxContainer *column = make<VBoxContainer>();
					column->add_frame(make<Label>(ws(beyond - 3)));
					return column;
				},
				Point(EDGE, label_height + 2 * LARGEST) },
		{ "two columns of a grid",
				[&]() {
					GridContainer *grid = make<GridContainer>(2);
					grid->add_frame(make<Label>(ws(half)), false, false);
					grid->add_frame(make<Label>(ws(half)), false, false);
					return grid;
				},
				Point(EDGE, label_height + 2 * LARGEST) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Frame *frame = put(c.make(), Rect(0, 0, 0, 0));
		EXPECT_EQ(frame->get_minimum_size(), c.want);
		// The root frame lays it out at its minimum size, past the display.
		EXPECT_EQ(frame->get_size_cache(), c.want);
		root->check_for_updates();
		box->remove_frame(frame);
		pool_delete(frame);
		painter->calls.clear();
	}
}
