/*
 * Maps the skin indices of the plain button to those of its relatives, so one drawing routine can
 * serve them all. Each public function searches one constant table, for style boxes, bitmaps,
 * constants or colours, and returns the column of the requested kind. An index without a row comes
 * back unchanged, so callers can pass whatever they are asked for. Fonts have no table here.
 */
#include "gui/widgets/button_skin.h"

#include "gui/base/skin.h"

namespace GUI {

namespace {

// One entry the algorithm asks for and what each kind reads instead.
struct SkinTranslation {
	int button;
	// Indexed directly by the ButtonSkinKind, so the columns must keep that enum's order, and a
	// new kind needs a value in every row.
	int kinds[BUTTON_SKIN_KINDS];
};

// The array is taken by reference so that its length N is deduced and a table can gain rows
// without other changes. For example, SB_BUTTON_HOVER with BUTTON_SKIN_MENU_BUTTON finds the third
// row and gives SB_MENUBUTTON_HOVER.
template <int N>
int translate(const SkinTranslation (&p_table)[N], int p_index, ButtonSkinKind p_kind) {
	for (const SkinTranslation &t : p_table) {
		if (t.button == p_index)
			return t.kinds[p_kind];
	}
	// BITMAP_BUTTON_DEFAULT_ICON, for one, has no row, so check and menu buttons without an icon
	// share the plain button's default.
	return p_index;
}

// Columns: check button, menu button, option box, menu box.
const SkinTranslation stylebox_translations[] = {
	{ SB_BUTTON_NORMAL, { SB_CHECKBUTTON_NORMAL, SB_MENUBUTTON_NORMAL, SB_OPTIONBOX_NORMAL, SB_MENUBOX_NORMAL } },
	{ SB_BUTTON_PRESSED, { SB_CHECKBUTTON_PRESSED, SB_MENUBUTTON_PRESSED, SB_OPTIONBOX_PRESSED, SB_MENUBOX_PRESSED } },
	{ SB_BUTTON_HOVER, { SB_CHECKBUTTON_HOVER, SB_MENUBUTTON_HOVER, SB_OPTIONBOX_HOVER, SB_MENUBOX_HOVER } },
	{ SB_BUTTON_FOCUS, { SB_CHECKBUTTON_FOCUS, SB_MENUBUTTON_FOCUS, SB_OPTIONBOX_FOCUS, SB_MENUBOX_FOCUS } },
	{ SB_BUTTON_CHECKED, { SB_CHECKBUTTON_CHECKED, SB_MENUBUTTON_CHECKED, -1, -1 } },
	{ SB_BUTTON_UNCHECKED, { SB_CHECKBUTTON_UNCHECKED, SB_MENUBUTTON_UNCHECKED, -1, -1 } },
};

// The boxes draw no check box: their bitmaps pass through.
const SkinTranslation bitmap_translations[] = {
	{ BITMAP_BUTTON_CHECKED, { BITMAP_CHECKBUTTON_CHECKED, BITMAP_MENUBUTTON_CHECKED, BITMAP_BUTTON_CHECKED, BITMAP_BUTTON_CHECKED } },
	{ BITMAP_BUTTON_UNCHECKED, { BITMAP_CHECKBUTTON_UNCHECKED, BITMAP_MENUBUTTON_UNCHECKED, BITMAP_BUTTON_UNCHECKED, BITMAP_BUTTON_UNCHECKED } },
};

// The check box's size never reaches the boxes' tables: they answer 0 for
// it themselves.
const SkinTranslation constant_translations[] = {
	{ C_BUTTON_SEPARATION, { C_CHECKBUTTON_SEPARATION, C_MENUBUTTON_SEPARATION, C_OPTIONBOX_SEPARATION, C_MENUBOX_SEPARATION } },
	{ C_BUTTON_EXTRA_MARGIN, { C_CHECKBUTTON_EXTRA_MARGIN, C_MENUBUTTON_EXTRA_MARGIN, C_OPTIONBOX_EXTRA_MARGIN, C_MENUBOX_EXTRA_MARGIN } },
	{ C_BUTTON_DISPLACEMENT, { C_CHECKBUTTON_DISPLACEMENT, C_MENUBUTTON_DISPLACEMENT, C_OPTIONBOX_DISPLACEMENT, C_MENUBOX_DISPLACEMENT } },
	{ C_BUTTON_CHECKBOX_SIZE, { C_CHECKBUTTON_CHECKBOX_SIZE, C_MENUBUTTON_CHECKBOX_SIZE, C_BUTTON_CHECKBOX_SIZE, C_BUTTON_CHECKBOX_SIZE } },
};

// A column that repeats the Button entry shares the plain button's colour, as the menu box does
// for the hover text.
const SkinTranslation color_translations[] = {
	{ COLOR_BUTTON_FONT, { COLOR_CHECKBUTTON_FONT, COLOR_MENUBUTTON_FONT, COLOR_OPTIONBOX_FONT, COLOR_MENUBOX_FONT } },
	{ COLOR_BUTTON_FONT_HOVER, { COLOR_CHECKBUTTON_FONT_HOVER, COLOR_MENUBUTTON_FONT_HOVER, COLOR_OPTIONBOX_FONT_HOVER, COLOR_BUTTON_FONT_HOVER } },
	{ COLOR_BUTTON_SHORTCUT_FONT, { COLOR_CHECKBUTTON_SHORTCUT_FONT, COLOR_MENUBUTTON_SHORTCUT_FONT, COLOR_BUTTON_SHORTCUT_FONT, COLOR_BUTTON_SHORTCUT_FONT } },
};

} // namespace

// The check box rows hold -1 for the option box and menu box, and that -1 is returned as it
// stands.
int translate_button_stylebox(int p_index, ButtonSkinKind p_kind) {
	return translate(stylebox_translations, p_index, p_kind);
}

int translate_button_bitmap(int p_index, ButtonSkinKind p_kind) {
	return translate(bitmap_translations, p_index, p_kind);
}

int translate_button_constant(int p_index, ButtonSkinKind p_kind) {
	return translate(constant_translations, p_index, p_kind);
}

int translate_button_color(int p_index, ButtonSkinKind p_kind) {
	return translate(color_translations, p_index, p_kind);
}

} // namespace GUI
