// The built-in grey look every skin starts with, and that set_default brings
// back before a theme is applied.
#include "gui/base/skin.h"

namespace GUI {

// Each macro is handed to an entry list, which applies it to its entries in turn, so one list
// yields both the names and the values in the same order. An entry (X, 4) gives "X" through
// GUI_SKIN_NAME_TEXT_V and 4 through GUI_SKIN_VALUE.
#define GUI_SKIN_NAME_TEXT(m_name) #m_name,
// Takes and drops whatever follows the name: one value for a constant or bitmap, three for a
// colour.
#define GUI_SKIN_NAME_TEXT_V(m_name, ...) #m_name,
#define GUI_SKIN_VALUE(m_name, m_value) m_value,
#define GUI_SKIN_COLOR(m_name, m_r, m_g, m_b) Color(m_r, m_g, m_b),

// Paired with the table by position: element i names entry i, so the list must keep the order of
// the index constants.
static const char *const stylebox_names[SB_MAX] = { GUI_SKIN_STYLEBOXES(GUI_SKIN_NAME_TEXT) };
static const char *const constant_names[C_MAX] = { GUI_SKIN_CONSTANTS(GUI_SKIN_NAME_TEXT_V) };
static const int constant_defaults[C_MAX] = { GUI_SKIN_CONSTANTS(GUI_SKIN_VALUE) };
static const char *const bitmap_names[BITMAP_MAX] = { GUI_SKIN_BITMAPS(GUI_SKIN_NAME_TEXT_V) };
static const BitmapID bitmap_defaults[BITMAP_MAX] = { GUI_SKIN_BITMAPS(GUI_SKIN_VALUE) };
static const char *const font_names[FONT_MAX] = { GUI_SKIN_FONTS(GUI_SKIN_NAME_TEXT) };
static const char *const color_names[COLOR_MAX] = { GUI_SKIN_COLORS(GUI_SKIN_NAME_TEXT_V) };
static constexpr Color color_defaults[COLOR_MAX] = { GUI_SKIN_COLORS(GUI_SKIN_COLOR) };

#undef GUI_SKIN_NAME_TEXT
#undef GUI_SKIN_NAME_TEXT_V
#undef GUI_SKIN_VALUE
#undef GUI_SKIN_COLOR

// Writes p_box into every entry listed.
static void put(Skin *p_skin, std::initializer_list<int> p_entries, const StyleBox &p_box) {
	// Each entry gets its own copy, so a theme can later change one without touching the others of
	// its group.
	for (int entry : p_entries)
		p_skin->set_stylebox(entry, p_box);
}

// Takes the box by value, so the caller's stays as it was. Only the content margins change; the
// border width in flat.margin is kept.
static StyleBox with_margins(StyleBox p_box, int p_margin) {
	for (int &m : p_box.margins)
		m = p_margin;
	return p_box;
}

// An entry in none of these groups keeps the value it had, so a new default style box must be
// added to one for set_default to reset it.
static void set_default_styleboxes(Skin *p_skin) {
	const Color light(250, 250, 250);
	const Color dark(50, 50, 50);
	const Color grey(200, 200, 200);

	// Written out although a new table already holds empty boxes: set_default also runs over a
	// skin that a theme has changed.
	put(p_skin,
			{ SB_EMPTY, SB_CONTAINER, SB_BUTTON_CHECKED, SB_BUTTON_UNCHECKED, SB_CHECKBUTTON_NORMAL,
					SB_CHECKBUTTON_PRESSED, SB_MENUBUTTON_NORMAL, SB_MENUBOX_NORMAL, SB_TABBAR_RIGHT },
			StyleBox());

	// Only the left margin is fixed at 5; the other three stay at -1 and are derived from the
	// mode.
	StyleBox tabbar_left;
	tabbar_left.margins[MARGIN_LEFT] = 5;
	put(p_skin, { SB_TABBAR_LEFT }, tabbar_left);

	const StyleBox panel(2, grey, light, Color(90, 90, 90), true);
	// A width of 0 gives no border frames and content margins of 0, so only the grey fill shows.
	put(p_skin, { SB_ROOT_CONTAINER }, StyleBox(0, grey, light, Color(90, 90, 90), true));
	// The border stays 2 pixels wide while the content starts 10 pixels in.
	put(p_skin, { SB_POPUP_BG, SB_POPUP_MENU_BG }, with_margins(panel, 10));
	put(p_skin, { SB_TABBOX }, with_margins(panel, 4));

	put(p_skin, { SB_TOOLTIP_BG }, StyleBox(1, Color(230, 230, 200), Color(80, 80, 0), Color(80, 80, 0), true));
	put(p_skin, { SB_SEPARATOR }, StyleBox(2, Color(160, 160, 160), Color(130, 130, 130), grey, true));

	// The constructor sets all four content margins to 0, so the left one has to be raised to 4
	// afterwards.
	StyleBox windowtop(0, Color(20, 50, 255), Color(0, 0, 0), Color(0, 0, 0), true);
	windowtop.margins[MARGIN_LEFT] = 4;
	put(p_skin, { SB_WINDOWTOP }, windowtop);

	// Light above and left with dark below and right looks raised; the pressed group below puts
	// the dark side first and so looks sunken.
	put(p_skin,
			{ SB_BUTTON_NORMAL, SB_OPTIONBUTTON_NORMAL, SB_OPTIONBOX_NORMAL, SB_ARROWBUTTON_NORMAL,
					SB_WINDOWBUTTON_NORMAL, SB_SLIDER_GRABBER_H, SB_SLIDER_GRABBER_V, SB_SCROLLBAR_GRABBER_H,
					SB_SCROLLBAR_GRABBER_V, SB_COMBO_POPUP },
			StyleBox(2, Color(150, 150, 150), light, dark, true));
	put(p_skin,
			{ SB_BUTTON_PRESSED, SB_BUTTON_DISABLED, SB_MENUBUTTON_PRESSED, SB_OPTIONBUTTON_PRESSED,
					SB_OPTIONBOX_PRESSED, SB_MENUBOX_PRESSED, SB_ARROWBUTTON_PRESSED, SB_WINDOWBUTTON_PRESSED },
			StyleBox(2, Color(110, 110, 110), dark, grey, true));

	// Named because the raised tab reuses it with content margins of 4 in place of 2.
	const StyleBox hover(2, Color(190, 190, 190), light, dark, true);
	put(p_skin,
			{ SB_BUTTON_HOVER, SB_OPTIONBUTTON_HOVER, SB_OPTIONBOX_HOVER, SB_ARROWBUTTON_HOVER,
					SB_WINDOWBUTTON_HOVER },
			hover);
	put(p_skin, { SB_TABBAR_RAISED }, with_margins(hover, 4));
	put(p_skin, { SB_CHECKBUTTON_HOVER, SB_MENUBUTTON_HOVER, SB_MENUBOX_HOVER },
			StyleBox(0, Color(190, 190, 190), light, dark, true));
	put(p_skin, { SB_TABBAR_TAB }, with_margins(StyleBox(1, Color(150, 150, 150), light, dark, true), 3));
	put(p_skin, { SB_LIST_EDITOR_BG, SB_TREE_EDITOR_BG }, StyleBox(0, Color(150, 150, 150), light, dark, true));

	put(p_skin,
			{ SB_BUTTON_FOCUS, SB_CHECKBUTTON_FOCUS, SB_MENUBUTTON_FOCUS, SB_OPTIONBUTTON_FOCUS, SB_OPTIONBOX_FOCUS,
					SB_MENUBOX_FOCUS, SB_ARROWBUTTON_FOCUS, SB_WINDOWBUTTON_FOCUS, SB_TABBAR_FOCUS },
			StyleBox(1, Color(255, 50, 50), Color(255, 50, 50)));
	put(p_skin, { SB_LIST_FOCUS, SB_SLIDER_FOCUS, SB_SCROLLBAR_FOCUS, SB_LINE_EDIT_FOCUS, SB_TEXT_EDIT_FOCUS },
			StyleBox(1, Color(255, 80, 80), Color(255, 80, 80)));
	// This constructor leaves draw_center on, unlike the outline one used for the other focus
	// boxes. Without the next line the black centre would cover what the focus box is drawn over.
	StyleBox tree_focus(1, Color(0, 0, 0), Color(255, 80, 80), Color(255, 80, 80), true);
	tree_focus.draw_center = false;
	put(p_skin, { SB_TREE_FOCUS }, tree_focus);

	put(p_skin, { SB_CHECKBUTTON_CHECKED, SB_MENUBUTTON_CHECKED },
			StyleBox(2, Color(0, 0, 0), Color(240, 240, 240), Color(240, 240, 240), true));
	put(p_skin, { SB_CHECKBUTTON_UNCHECKED, SB_MENUBUTTON_UNCHECKED },
			StyleBox(1, Color(240, 240, 240), Color(0, 0, 0), Color(0, 0, 0), true));
	put(p_skin, { SB_LIST_NORMAL, SB_TREE_NORMAL, SB_LINE_EDIT_NORMAL, SB_TEXT_EDIT },
			StyleBox(2, Color(240, 240, 240), Color(60, 60, 60), Color(150, 150, 150), true));
	const Color selection(70, 100, 255);
	put(p_skin, { SB_LIST_SELECTED, SB_TREE_SELECTED, SB_PROGRESSBAR_PROGRESS },
			StyleBox(0, selection, selection, selection, true));
	put(p_skin, { SB_LIST_CURSOR }, StyleBox(1, Color(0, 0, 0), Color(0, 0, 0)));
	put(p_skin, { SB_TREE_CURSOR }, StyleBox(1, Color(0, 0, 0), Color(0, 0, 0), Color(0, 0, 0), true));
	put(p_skin, { SB_SLIDER_NORMAL_H, SB_SLIDER_NORMAL_V, SB_SCROLLBAR_NORMAL_H, SB_SCROLLBAR_NORMAL_V },
			StyleBox(2, Color(120, 120, 120), Color(60, 60, 60), Color(180, 180, 180), true));
	put(p_skin, { SB_PROGRESSBAR_FRAME }, StyleBox(2, grey, Color(60, 60, 60), Color(150, 150, 150), true));
}

// Restores names as well as values, so an entry that was renamed is found by its default name
// again.
void Skin::set_default() {
	// Every write below is ignored past a table's end, and the tables are
	// never smaller than the defaults (unless the pool refused them).
	for (int i = 0; i < SB_MAX; i++)
		set_stylebox_name(i, stylebox_names[i]);
	set_default_styleboxes(this);
	for (int i = 0; i < C_MAX; i++) {
		set_constant_name(i, constant_names[i]);
		set_constant(i, constant_defaults[i]);
	}
	for (int i = 0; i < BITMAP_MAX; i++) {
		set_bitmap_name(i, bitmap_names[i]);
		set_bitmap(i, bitmap_defaults[i]);
	}
	for (int i = 0; i < FONT_MAX; i++) {
		set_font_name(i, font_names[i]);
		// Replaces the -1 the table was created with, so every default font entry starts on font
		// 0.
		set_font(i, 0);
	}
	for (int i = 0; i < COLOR_MAX; i++) {
		set_color_name(i, color_names[i]);
		set_color(i, color_defaults[i]);
	}
	// Last, so that a subclass can also overwrite defaults written above.
	set_default_extra();
}

} // namespace GUI
