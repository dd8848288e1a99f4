/*
 * Checks the five tables of a Skin (style boxes, constants, bitmaps, fonts and colours), which are
 * read and written by index and searched by name. A table is never smaller than its default set
 * unless the pool fails; an index outside it reads a fixed fallback, and a write there is dropped.
 * Names match without regard to case, and the lowest matching index wins. The style box tests
 * cover what the constructors fill in and that a box copied into a skin does not depend on its
 * source. The last test makes a skin from a failing pool, where the tables have size 0 and the
 * fallbacks answer instead.
 */
#include <gtest/gtest.h>

#include "gui/base/skin.h"
#include "tests/gui/support/gui_test_text.h"
#include "tests/support/pool_fixture.h"

using namespace GUI;

class SkinTest : public PoolTest {};

// The order is that of the constructor's arguments, so a list of sizes can be compared directly
// with what was asked.
static std::vector<int> counts_of(const Skin &p_skin) {
	return { p_skin.get_stylebox_count(), p_skin.get_constant_count(), p_skin.get_bitmap_count(), p_skin.get_font_count(),
		p_skin.get_color_count() };
}

TEST_F(SkinTest, TablesAreNeverSmallerThanTheDefaults) {
	const std::vector<int> defaults = { 80, 56, 26, 17, 43 };
	EXPECT_EQ(counts_of(Skin()), defaults);
	EXPECT_EQ(counts_of(Skin(0, 0, 0, 0, 0)), defaults);
	// Each size is raised on its own. 25, 16 and 42 are one short of their defaults and so test
	// the edge.
	EXPECT_EQ(counts_of(Skin(-5, 3, 25, 16, 42)), defaults);
	EXPECT_EQ(counts_of(Skin(100, 60, 30, 20, 50)), std::vector<int>({ 100, 60, 30, 20, 50 }));
}

TEST_F(SkinTest, EntriesPastTheDefaultsStayUnnamedAndEmpty) {
	Skin skin(100, 60, 30, 20, 50);
	for (int i = 80; i < 100; i++) {
		EXPECT_EQ(skin.get_stylebox(i).mode, StyleBox::MODE_NONE) << i;
		EXPECT_EQ(skin.get_stylebox(i).margins[MARGIN_TOP], -1) << i;
	}
	EXPECT_EQ(skin.get_constant(59), 0);
	EXPECT_EQ(skin.get_bitmap(29), -1);
	EXPECT_EQ(skin.get_font(19), -1); // a made entry starts at -1; only reads outside give 0
	EXPECT_EQ(skin.get_color(49), Color());

	// The empty name is the name of every unnamed entry.
	EXPECT_EQ(skin.find_stylebox(""), 80);
	EXPECT_EQ(skin.find_constant(""), 56);
	// In a skin of the default size no entry is unnamed, so the empty name finds nothing.
	EXPECT_EQ(Skin().find_stylebox(""), -1);
}

TEST_F(SkinTest, ReadsOutsideTheTablesGiveFixedFallbacks) {
	Skin skin;
	// Entry 0 now holds 5, so the 0 read at index 17 below is a fixed value and not the content of
	// entry 0.
	skin.set_font(0, 5);
	// The last value is the lowest int, written as a difference because 2147483648 does not fit an
	// int before the minus sign is applied.
	for (int index : { -1, 80, 1000, -2147483647 - 1 }) {
		SCOPED_TRACE(index);
		const StyleBox &box = skin.get_stylebox(index);
		EXPECT_EQ(box.mode, StyleBox::MODE_NONE);
		EXPECT_TRUE(box.draw_center);
		for (int m : box.margins)
			EXPECT_EQ(m, -1);
	}
	EXPECT_EQ(skin.get_constant(-1), 0);
	EXPECT_EQ(skin.get_constant(56), 0);
	EXPECT_EQ(skin.get_bitmap(26), -1);
	EXPECT_EQ(skin.get_bitmap(-1), -1);
	EXPECT_EQ(skin.get_font(17), 0); // font 0, not -1
	EXPECT_EQ(skin.get_font(-1), 0);
	EXPECT_EQ(skin.get_color(43), Color());
	EXPECT_EQ(skin.get_color(-1), Color());
}

TEST_F(SkinTest, WritesAndRenamesOutsideTheTablesAreIgnored) {
	Skin skin;
	std::vector<int> before;
	for (int i = 0; i < C_MAX; i++)
		before.push_back(skin.get_constant(i));

	// 56 is the first index past the constants and lies outside the bitmap, font and colour tables
	// too; the 80 style boxes reach beyond it.
	for (int index : { -1, 56, 1 << 30 }) {
		skin.set_constant(index, 7);
		skin.set_constant_name(index, "C_TOOLTIP_DISPLACEMENT");
		skin.set_stylebox(index, StyleBox(3, Color(1, 2, 3), Color(), Color(), false));
		skin.set_bitmap(index, 3);
		skin.set_font(index, 3);
		skin.set_color(index, Color(9, 9, 9));
	}
	std::vector<int> after;
	for (int i = 0; i < C_MAX; i++)
		after.push_back(skin.get_constant(i));
	EXPECT_EQ(after, before);
	EXPECT_EQ(skin.get_constant(56), 0);
	EXPECT_EQ(skin.find_constant("C_TOOLTIP_DISPLACEMENT"), 0);
	EXPECT_EQ(skin.get_stylebox(-1).mode, StyleBox::MODE_NONE); // the fallback box is not written either
	EXPECT_EQ(skin.get_color(-1), Color());
}

TEST_F(SkinTest, EntriesAreFoundByNameWithoutRegardToLetterCase) {
	Skin skin;
	struct Case {
		const char *name;
		int want;
	};
	// The whole name must match: neither a trailing blank nor a mere prefix is accepted, and -1
	// means not found.
	const Case styleboxes[] = {
		{ "SB_BUTTON_NORMAL", 8 },
		{ "sb_button_normal", 8 },
		{ "Sb_Button_Normal", 8 },
		{ "SB_BUTTON_NORMAL ", -1 },
		{ "SB_BUTTON", -1 },
		{ "no such entry", -1 },
	};
	for (const Case &c : styleboxes)
		EXPECT_EQ(skin.find_stylebox(c.name), c.want) << c.name;
	EXPECT_EQ(skin.find_constant("c_label_margin"), C_LABEL_MARGIN);
	EXPECT_EQ(skin.find_bitmap("bitmap_updown"), BITMAP_UPDOWN);
	EXPECT_EQ(skin.find_font("FONT_TEXT_VIEW"), FONT_TEXT_VIEW);
	EXPECT_EQ(skin.find_color("color_knob_handle"), COLOR_KNOB_HANDLE);
	EXPECT_EQ(skin.find_color("SB_BUTTON_NORMAL"), -1); // each table has its own names
}

TEST_F(SkinTest, ARenamedEntryIsFoundUnderItsNewNameUntilTheDefaultsReturn) {
	Skin skin;
	// Renaming replaces the old name instead of adding a second one, so the default name stops
	// matching until set_default writes it back.
	skin.set_stylebox_name(8, "X");
	EXPECT_EQ(skin.find_stylebox("SB_BUTTON_NORMAL"), -1);
	EXPECT_EQ(skin.find_stylebox("x"), 8);
	skin.set_default();
	EXPECT_EQ(skin.find_stylebox("SB_BUTTON_NORMAL"), 8);
	EXPECT_EQ(skin.find_stylebox("X"), -1);
}

TEST_F(SkinTest, TheFirstOfTwoEqualNamesIsFound) {
	Skin skin;
	skin.set_color_name(30, "COLOR_TREE_GRID");
	// Entry 30 was renamed last, yet 29 is found: the position counts and not the time of the
	// renaming.
	EXPECT_EQ(skin.find_color("COLOR_TREE_GRID"), 29);
	skin.set_color_name(10, "color_tree_grid");
	EXPECT_EQ(skin.find_color("COLOR_TREE_GRID"), 10);
}

TEST_F(SkinTest, StyleBoxConstructors) {
	const Color up(1, 2, 3), down(4, 5, 6), center(7, 8, 9);
	struct Case {
		const char *form;
		StyleBox box;
		int mode, flat_margin, margin;
		Color center, upleft, downright;
		bool blend, draw_center;
	};
	// The first argument sets both the flat border and all four content margins, and a 0 is kept
	// as 0. The plain box differs: border 1, margins -1. The form without a centre colour also
	// turns draw_center off.
	const Case cases[] = {
		{ "StyleBox()", StyleBox(), StyleBox::MODE_NONE, 1, -1, Color(), Color(), Color(), false, true },
		{ "flat3", StyleBox(2, up, down), StyleBox::MODE_FLAT, 2, 2, Color(), up, down, false, false },
		{ "flat5", StyleBox(3, center, up, down, true), StyleBox::MODE_FLAT, 3, 3, center, up, down, true, true },
		{ "flat5 unblended", StyleBox(0, center, up, down, false), StyleBox::MODE_FLAT, 0, 0, center, up, down, false, true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.form);
		EXPECT_EQ(c.box.mode, c.mode);
		EXPECT_EQ(c.box.flat.margin, c.flat_margin);
		EXPECT_EQ(c.box.flat.center, c.center);
		EXPECT_EQ(c.box.flat.border_upleft, c.upleft);
		EXPECT_EQ(c.box.flat.border_downright, c.downright);
		EXPECT_EQ(c.box.flat.blend, c.blend);
		EXPECT_EQ(c.box.draw_center, c.draw_center);
		// No constructor here touches the bitmap, its margins or the custom method, so these are
		// the same for each form.
		EXPECT_EQ(c.box.bitmap, INVALID_BITMAP_ID);
		for (int i = 0; i < 4; i++) {
			EXPECT_EQ(c.box.margins[i], c.margin);
			EXPECT_EQ(c.box.bitmap_margins[i], 0);
		}
		EXPECT_TRUE(c.box.custom_draw_method.is_empty());
	}
}

// Receives a style box's custom drawing calls, with the datum bound to them.
struct BoxDrawer : SignalTarget {
	std::vector<std::string> drawn;
	// The rectangle and painter come from the caller; p_tag is the datum bound when the method was
	// set.
	void draw(const Rect &p_rect, Painter *p_painter, int p_tag) {
		drawn.push_back(to_text(p_rect) + " " + std::to_string(p_tag) + (p_painter ? " painter" : ""));
	}
};

TEST_F(SkinTest, ACopiedStyleBoxKeepsItsOwnCustomMethod) {
	BoxDrawer drawer;
	Skin skin;
	// Made on the heap so that it can be destroyed before the copy is used. A copy that shared its
	// adapter would then call through freed memory.
	StyleBox *source = new StyleBox;
	source->mode = StyleBox::MODE_CUSTOM_METHOD;
	// The method takes three arguments; binding 42 as the last leaves two for the caller to give.
	source->custom_draw_method.set(Method3<const Rect &, Painter *, int>(&drawer, &BoxDrawer::draw), 42);
	ASSERT_TRUE(source->custom_draw_method.is_bound());
	skin.set_stylebox(SB_CONTAINER, *source);
	delete source; // frees the source's bound adapter

	const StyleBox &copy = skin.get_stylebox(SB_CONTAINER);
	EXPECT_EQ(copy.mode, StyleBox::MODE_CUSTOM_METHOD);
	// The null painter leaves " painter" out of the text, and the 42 must come from the copy's own
	// binding.
	copy.custom_draw_method.call(Rect(1, 2, 3, 4), nullptr);
	EXPECT_EQ(drawer.drawn, std::vector<std::string>({ "(1,2,3,4) 42" }));

	// And the default skin takes its boxes back, method and all.
	skin.set_default();
	EXPECT_TRUE(skin.get_stylebox(SB_CONTAINER).custom_draw_method.is_empty());
}

class SkinPoolFailureTest : public FailingPoolTest {};

TEST_F(SkinPoolFailureTest, ASkinWithoutTablesReadsItsFallbacks) {
	// Must come before the skin is made, since the constructor is what takes the tables from the
	// pool.
	pool->fail_from = 0;
	Skin skin;
	EXPECT_EQ(counts_of(skin), std::vector<int>({ 0, 0, 0, 0, 0 }));
	// With no tables even index 0 is outside, so the value is dropped and the read below gives the
	// fallback.
	skin.set_constant(0, 5);
	EXPECT_EQ(skin.get_constant(0), 0);
	EXPECT_EQ(skin.get_font(0), 0);
	EXPECT_EQ(skin.get_stylebox(0).mode, StyleBox::MODE_NONE);
	EXPECT_EQ(skin.find_stylebox("SB_EMPTY"), -1);
}
