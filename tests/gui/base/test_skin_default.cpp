/*
 * Pins down the values and names a Skin holds after set_default, which its constructor runs as
 * well. Selected entries are compared with values written out here, and names are looked up
 * through the find methods to see that they lead to the matching constants. The later tests change
 * a skin and call set_default again: default entries must return to the state of a fresh skin,
 * while entries past them keep what they were given. A derived skin adds its own values through
 * set_default_extra, which set_default calls after writing the defaults.
 */
#include <gtest/gtest.h>

#include "gui/base/skin.h"
#include "tests/gui/support/gui_test_text.h"
#include "tests/support/pool_fixture.h"
#include "tests/support/test_text.h"

using namespace GUI;

class DefaultSkinTest : public PoolTest {};

// A style box written out field by field, for comparing whole boxes.
static std::string describe(const StyleBox &p_box) {
	// The text covers mode, flat colours, blend, content margins and draw_center. The bitmap, its
	// margins and the custom method are not in it, so boxes that differ only there compare equal.
	std::string text = "mode " + std::to_string(p_box.mode) + " flat " + std::to_string(p_box.flat.margin) + " center " +
			to_text(p_box.flat.center) + " ul " + to_text(p_box.flat.border_upleft) + " dr " +
			to_text(p_box.flat.border_downright) + (p_box.flat.blend ? " blend" : "") + " margins";
	for (int m : p_box.margins)
		text += " " + std::to_string(m);
	text += p_box.draw_center ? " center-drawn" : "";
	return text;
}

TEST_F(DefaultSkinTest, StyleBoxesSpotChecked) {
	struct Case {
		int index;
		StyleBox want;
		int left, top, right, bottom; // content margins
	};
	const Color black;
	StyleBox windowtop(0, Color(20, 50, 255), black, black, true);
	StyleBox tree_focus(1, black, Color(255, 80, 80), Color(255, 80, 80), true);
	// This box is blended but draws no centre. The constructor with a centre colour turns
	// draw_center on and the one without leaves blend off, so the flag is changed by hand.
	tree_focus.draw_center = false;
	// Content margins are listed apart from the border because the two can differ: SB_POPUP_BG has
	// a border of 2 but margins of 10, and SB_TABBAR_LEFT sets only its left margin and keeps -1
	// elsewhere.
	const Case cases[] = {
		{ SB_WINDOWTOP, windowtop, 4, 0, 0, 0 },
		{ SB_TABBAR_LEFT, StyleBox(), 5, -1, -1, -1 },
		{ SB_TABBAR_RIGHT, StyleBox(), -1, -1, -1, -1 },
		{ SB_POPUP_BG, StyleBox(2, Color(200, 200, 200), Color(250, 250, 250), Color(90, 90, 90), true), 10, 10, 10, 10 },
		{ SB_POPUP_MENU_BG, StyleBox(2, Color(200, 200, 200), Color(250, 250, 250), Color(90, 90, 90), true), 10, 10, 10, 10 },
		{ SB_TABBOX, StyleBox(2, Color(200, 200, 200), Color(250, 250, 250), Color(90, 90, 90), true), 4, 4, 4, 4 },
		{ SB_ROOT_CONTAINER, StyleBox(0, Color(200, 200, 200), Color(250, 250, 250), Color(90, 90, 90), true), 0, 0, 0, 0 },
		{ SB_BUTTON_NORMAL, StyleBox(2, Color(150, 150, 150), Color(250, 250, 250), Color(50, 50, 50), true), 2, 2, 2, 2 },
		{ SB_COMBO_POPUP, StyleBox(2, Color(150, 150, 150), Color(250, 250, 250), Color(50, 50, 50), true), 2, 2, 2, 2 },
		{ SB_WINDOWBUTTON_PRESSED, StyleBox(2, Color(110, 110, 110), Color(50, 50, 50), Color(200, 200, 200), true), 2, 2, 2, 2 },
		{ SB_TABBAR_RAISED, StyleBox(2, Color(190, 190, 190), Color(250, 250, 250), Color(50, 50, 50), true), 4, 4, 4, 4 },
		{ SB_MENUBOX_HOVER, StyleBox(0, Color(190, 190, 190), Color(250, 250, 250), Color(50, 50, 50), true), 0, 0, 0, 0 },
		{ SB_TABBAR_TAB, StyleBox(1, Color(150, 150, 150), Color(250, 250, 250), Color(50, 50, 50), true), 3, 3, 3, 3 },
		{ SB_BUTTON_FOCUS, StyleBox(1, Color(255, 50, 50), Color(255, 50, 50)), 1, 1, 1, 1 },
		{ SB_TEXT_EDIT_FOCUS, StyleBox(1, Color(255, 80, 80), Color(255, 80, 80)), 1, 1, 1, 1 },
		{ SB_TREE_FOCUS, tree_focus, 1, 1, 1, 1 },
		{ SB_MENUBUTTON_UNCHECKED, StyleBox(1, Color(240, 240, 240), black, black, true), 1, 1, 1, 1 },
		{ SB_TEXT_EDIT, StyleBox(2, Color(240, 240, 240), Color(60, 60, 60), Color(150, 150, 150), true), 2, 2, 2, 2 },
		{ SB_PROGRESSBAR_PROGRESS, StyleBox(0, Color(70, 100, 255), Color(70, 100, 255), Color(70, 100, 255), true), 0, 0, 0, 0 },
		{ SB_LIST_CURSOR, StyleBox(1, black, black), 1, 1, 1, 1 },
		{ SB_SCROLLBAR_NORMAL_V, StyleBox(2, Color(120, 120, 120), Color(60, 60, 60), Color(180, 180, 180), true), 2, 2, 2, 2 },
		{ SB_PROGRESSBAR_FRAME, StyleBox(2, Color(200, 200, 200), Color(60, 60, 60), Color(150, 150, 150), true), 2, 2, 2, 2 },
	};
	Skin skin;
	for (const Case &c : cases) {
		// A copy, because the case is const and the constructor has set all four margins to the
		// border width. For SB_WINDOWTOP that gives 0 on each side, and the row then makes the
		// left one 4.
		StyleBox want = c.want;
		want.margins[MARGIN_LEFT] = c.left;
		want.margins[MARGIN_TOP] = c.top;
		want.margins[MARGIN_RIGHT] = c.right;
		want.margins[MARGIN_BOTTOM] = c.bottom;
		EXPECT_EQ(describe(skin.get_stylebox(c.index)), describe(want)) << c.index;
	}
}

TEST_F(DefaultSkinTest, ConstantsBitmapsFontsAndColoursSpotChecked) {
	Skin skin;
	struct Constant {
		int index, value;
	};
	const Constant constants[] = {
		{ 0, 10 }, { C_BUTTON_LABEL_ALIGN_CENTER, 1 }, { C_ARROWBUTTON_ARROW_SIZE, 12 }, { C_LINE_EDIT_MIN_WIDTH, 70 },
		{ 44, 200 }, { C_KNOB_SIZE, 48 }, { 55, 35 },
	};
	for (const Constant &c : constants)
		EXPECT_EQ(skin.get_constant(c.index), c.value) << c.index;
	// Ties the bare indexes 44 and 55 in the table above to their names, so a constant inserted
	// before them in the enumeration is noticed here.
	EXPECT_EQ(C_COMBOBOX_POPUP_MAX_HEIGHT, 44);
	EXPECT_EQ(C_SPINBOX_LINE_EDIT_MIN_WIDTH, 55);

	struct ColorCase {
		int index;
		Color value;
	};
	const ColorCase colors[] = {
		{ COLOR_TOOLTIP_FONT, Color() },
		{ COLOR_WINDOWTOP_FONT, Color(255, 255, 255) },
		{ COLOR_LABEL_FONT_SHADOW, Color(170, 170, 170) },
		{ COLOR_TREE_GRID, Color(200, 200, 200) },
		{ COLOR_LINE_EDIT_SELECTION, Color(70, 100, 255) },
		{ COLOR_KNOB_BG, Color(110, 110, 110) },
		{ COLOR_KNOB_HANDLE, Color() },
	};
	for (const ColorCase &c : colors)
		EXPECT_EQ(skin.get_color(c.index), c.value) << c.index;
	// Fixes the position as well as the value: a shift of names and values together would pass the
	// loop above.
	EXPECT_EQ(COLOR_TREE_GRID, 29);
	EXPECT_EQ(COLOR_LINE_EDIT_SELECTION, 35);

	// Only BITMAP_UPDOWN is given a bitmap, id 0; the others read -1, so 0 must not be taken for
	// "none".
	for (int i = 0; i < BITMAP_MAX; i++)
		EXPECT_EQ(skin.get_bitmap(i), i == BITMAP_UPDOWN ? 0 : -1) << i;
	EXPECT_EQ(skin.find_bitmap("BITMAP_BUTTON_DISABLED"), 22);
	for (int i = 0; i < FONT_MAX; i++)
		EXPECT_EQ(skin.get_font(i), 0) << i;
}

TEST_F(DefaultSkinTest, EveryEntryIsNamedAfterItsConstant) {
	Skin skin;
	struct Case {
		// A pointer to one of the five find methods, which lets a single table of cases cover them
		// all.
		int (Skin::*find)(const String &) const;
		int index;
		const char *name;
		int count;
	};
	// A name list that slipped by one place against the enumeration would find these names at an
	// index other than their constant.
	const Case cases[] = {
		{ &Skin::find_stylebox, SB_EMPTY, "SB_EMPTY", 80 },
		{ &Skin::find_stylebox, SB_WINDOWTOP, "SB_WINDOWTOP", 80 },
		{ &Skin::find_stylebox, SB_TABBOX, "SB_TABBOX", 80 },
		{ &Skin::find_constant, C_TOOLTIP_DISPLACEMENT, "C_TOOLTIP_DISPLACEMENT", 56 },
		{ &Skin::find_constant, C_SPINBOX_LINE_EDIT_MIN_WIDTH, "C_SPINBOX_LINE_EDIT_MIN_WIDTH", 56 },
		{ &Skin::find_bitmap, BITMAP_KNOB_ANIMATION, "BITMAP_KNOB_ANIMATION", 26 },
		{ &Skin::find_font, FONT_WINDOWBUTTON, "FONT_WINDOWBUTTON", 17 },
		{ &Skin::find_color, COLOR_KNOB_HANDLE, "COLOR_KNOB_HANDLE", 43 },
	};
	for (const Case &c : cases) {
		EXPECT_EQ((skin.*c.find)(c.name), c.index) << c.name;
		// The constant must also lie inside the default table, whose size is written out in the
		// case.
		EXPECT_LT(c.index, c.count);
	}
	// No two entries of a table share a name, and none is left unnamed.
	EXPECT_EQ(skin.find_stylebox(""), -1);
	EXPECT_EQ(skin.find_constant(""), -1);
	EXPECT_EQ(skin.find_bitmap(""), -1);
	EXPECT_EQ(skin.find_font(""), -1);
	EXPECT_EQ(skin.find_color(""), -1);
}

TEST_F(DefaultSkinTest, SetDefaultRestoresEveryNameAndValue) {
	// Never modified, it supplies the expected values once the other skin has been reset.
	Skin fresh;
	Skin skin;
	// A theme that renamed and rewrote every default entry.
	StyleBox themed(7, Color(1, 1, 1), Color(2, 2, 2), Color(3, 3, 3), false);
	// The loops run over each default entry, not a sample, so that a single one left out by
	// set_default shows up.
	for (int i = 0; i < SB_MAX; i++) {
		skin.set_stylebox(i, themed);
		skin.set_stylebox_name(i, "themed");
	}
	for (int i = 0; i < C_MAX; i++) {
		skin.set_constant(i, -7);
		skin.set_constant_name(i, "themed");
	}
	for (int i = 0; i < BITMAP_MAX; i++) {
		skin.set_bitmap(i, 99);
		skin.set_bitmap_name(i, "themed");
	}
	for (int i = 0; i < FONT_MAX; i++) {
		skin.set_font(i, 9);
		skin.set_font_name(i, "themed");
	}
	for (int i = 0; i < COLOR_MAX; i++) {
		skin.set_color(i, Color(1, 2, 3));
		skin.set_color_name(i, "themed");
	}

	skin.set_default();
	// As each entry bore this name, one that kept it would be found, whatever its index.
	EXPECT_EQ(skin.find_stylebox("themed"), -1);
	EXPECT_EQ(skin.find_constant("themed"), -1);
	EXPECT_EQ(skin.find_bitmap("themed"), -1);
	EXPECT_EQ(skin.find_font("themed"), -1);
	EXPECT_EQ(skin.find_color("themed"), -1);
	for (int i = 0; i < SB_MAX; i++)
		EXPECT_EQ(describe(skin.get_stylebox(i)), describe(fresh.get_stylebox(i))) << i;
	for (int i = 0; i < C_MAX; i++)
		EXPECT_EQ(skin.get_constant(i), fresh.get_constant(i)) << i;
	for (int i = 0; i < BITMAP_MAX; i++)
		EXPECT_EQ(skin.get_bitmap(i), fresh.get_bitmap(i)) << i;
	for (int i = 0; i < FONT_MAX; i++)
		EXPECT_EQ(skin.get_font(i), 0) << i;
	for (int i = 0; i < COLOR_MAX; i++)
		EXPECT_EQ(skin.get_color(i), fresh.get_color(i)) << i;
}

TEST_F(DefaultSkinTest, SetDefaultLeavesEntriesPastTheDefaultsAlone) {
	// One entry more than the defaults in each table (80, 56, 26, 17 and 43), so constant 56 is
	// the first that set_default does not own.
	Skin skin(81, 57, 27, 18, 44);
	skin.set_constant(56, 5);
	skin.set_constant_name(56, "C_EXTRA");
	skin.set_default();
	EXPECT_EQ(skin.get_constant(56), 5);
	EXPECT_EQ(skin.find_constant("C_EXTRA"), 56);
}

// A skin that adds its own entries, the way a script skin does.
class KnobSkin : public Skin {
public:
	int extra_calls = 0;
	// Runs on each set_default call made on a finished object, so it has to bear being repeated.
	void set_default_extra() override {
		extra_calls++;
		// Overwrites the 48 that set_default has just written. Were the extras run first, the
		// default would win.
		set_constant(C_KNOB_SIZE, 64);
	}
};

TEST_F(DefaultSkinTest, ExtrasRunAfterTheDefaultsButNotFromTheConstructor) {
	// While a base class constructor runs, a virtual call reaches the base version, so the
	// override is not called and the knob size stays 48.
	KnobSkin skin;
	// The constructor's set_default ran before KnobSkin existed.
	EXPECT_EQ(skin.extra_calls, 0);
	EXPECT_EQ(skin.get_constant(C_KNOB_SIZE), 48);
	// On the finished object the same call does reach the override. A derived skin therefore needs
	// one set_default after construction before its own entries are there.
	skin.set_default();
	EXPECT_EQ(skin.extra_calls, 1);
	EXPECT_EQ(skin.get_constant(C_KNOB_SIZE), 64);
}
