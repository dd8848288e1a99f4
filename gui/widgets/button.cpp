/*
 * Lays out and paints the push button and, through the same code, its check and menu variants.
 * Text arrives with accelerator marks and is stored clean, beside the index of the marked
 * character. get_minimum_size_internal adds up the check box, icon, label, shortcut and margins,
 * and draw places the same parts, so a change to one usually needs its match in the other. Both
 * read the look through virtual skin lookups, which CheckButton and MenuButton override to
 * redirect the indices.
 */
#include "gui/widgets/button.h"

#include "gui/base/keycode_translator.h"
#include "gui/base/painter.h"
#include "gui/base/skin.h"
#include "gui/widgets/button_skin.h"

namespace GUI {

static const Color white(255, 255, 255);

static int max_of(int p_a, int p_b) {
	return p_a > p_b ? p_a : p_b;
}

// The size of a skin bitmap; (0,0) for none.
static Point bitmap_size(Painter *p_painter, BitmapID p_bitmap) {
	return p_bitmap >= 0 ? p_painter->get_bitmap_size(p_bitmap) : Point();
}

// ---- Accelerator marks ----

void Button::parse_accelerator(const String &p_text) {
	// "&&" hides as U+0001 while the single marks are found and taken out.
	const String escaped(String::CharType(1));
	String parsed = p_text;
	// One character stands in for two, so the index found next already fits the final text:
	// "A&&B&C" becomes A, U+0001, B, &, C with the mark at 3, and the shown "A&BC" has its C at 3.
	parsed.replace("&&", escaped);
	int mark = parsed.find("&");
	// Every single mark goes, but only the first was recorded: "a&b&c" shows "abc" with the b
	// underlined.
	parsed.replace("&", "");
	parsed.replace(escaped, "&");
	text = parsed;
	accelerator = mark < text.length() ? mark : -1; // a trailing "&" marks nothing
}

void Button::set_text(const String &p_text) {
	parse_accelerator(p_text);
	check_minimum_size();
	update();
}

String Button::get_text() const {
	return text;
}

String::CharType Button::get_accelerator() const {
	return accelerator >= 0 ? text[accelerator] : 0;
}

// ---- Properties ----

void Button::set_icon(BitmapID p_icon) {
	icon = p_icon;
	check_minimum_size();
	update();
}

// Looked up on each call, so a button without its own icon follows the skin's default.
BitmapID Button::get_icon() {
	if (icon >= 0)
		return icon;
	BitmapID default_icon = bitmap(BITMAP_BUTTON_DEFAULT_ICON);
	return default_icon >= 0 ? default_icon : INVALID_BITMAP_ID;
}

// Tells only of the button's own icon: get_icon may still return the skin's default when this is
// false.
bool Button::has_icon() const {
	return icon >= 0;
}

// The shortcut's text takes up width, so the minimum size is checked again; the active flag
// affects neither size nor drawing.
void Button::set_shurtcut(int p_shortcut, bool p_shortcut_active) {
	shortcut = p_shortcut;
	shortcut_active = p_shortcut_active;
	check_minimum_size();
	update();
}

int Button::get_shortcut() const {
	return shortcut;
}

bool Button::is_shortcut_active() const {
	return shortcut_active;
}

void Button::set_flat(bool p_flat) {
	flat = p_flat;
}

bool Button::is_flat() const {
	return flat;
}

// CheckButton does not override this, so it reports "Button" as well.
String Button::get_type() {
	return "Button";
}

// ---- Measuring and drawing ----

// The icon counts only when the painter knows it.
static BitmapID icon_in_use(Painter *p_painter, BitmapID p_icon) {
	return p_icon >= 0 && p_painter->is_bitmap_valid(p_icon) ? p_icon : INVALID_BITMAP_ID;
}

// Summed in 64 bits: the text's width may reach the int's edge, and the
// icon, separations, check, shortcut and margins come on top of it.
Point Button::get_minimum_size_internal() {
	Painter *painter = get_painter();
	if (!painter)
		return Point();
	FontID text_font = font(FONT_BUTTON);
	int separation = constant(C_BUTTON_SEPARATION);
	Sint64 width = 0;
	int height = 0;

	BitmapID shown_icon = icon_in_use(painter, get_icon());
	if (shown_icon >= 0) {
		Point icon_size = painter->get_bitmap_size(shown_icon);
		width += icon_size.x;
		height = max_of(height, icon_size.y);
		// The gap only parts the icon from a label; an icon alone gets none. draw applies the same
		// rule.
		if (!text.empty())
			width += separation;
	}
	width += painter->get_font_string_width(text_font, text);
	// The line height counts even for an empty text, so a button with only a small icon is still
	// as tall as a line of text.
	height = max_of(height, painter->get_font_height(text_font));

	if (constant(C_BUTTON_HAS_CHECKBOX) != 0) {
		// A positive size means a square check box drawn as a style box; otherwise the skin's
		// unchecked bitmap sets the size, for the checked state too.
		int side = constant(C_BUTTON_CHECKBOX_SIZE);
		Point check = side > 0 ? Point(side, side) : bitmap_size(painter, bitmap(BITMAP_BUTTON_UNCHECKED));
		width += Sint64(check.x) + separation;
		height = max_of(height, check.y);
	}
	// One separation before the shortcut here, none when drawing.
	if (shortcut != 0)
		width += Sint64(separation) + painter->get_font_string_width(text_font, KeycodeTranslator::keycode_to_text(shortcut));

	const StyleBox &normal = stylebox(SB_BUTTON_NORMAL);
	width += Sint64(painter->get_stylebox_margin(normal, MARGIN_LEFT)) + painter->get_stylebox_margin(normal, MARGIN_RIGHT);
	Sint64 tall = Sint64(height) + painter->get_stylebox_margin(normal, MARGIN_TOP) + painter->get_stylebox_margin(normal, MARGIN_BOTTOM);
	// The displacement is reserved once in each direction, pressed or not, so the contents have
	// room to move without the button changing size. With a 16 wide icon, separation 4, a 40 wide
	// text, side margins of 6, no extra margin and displacement 1, the width is 16 + 4 + 40 + 12 +
	// 1 = 73.
	Sint64 extra = 2 * Sint64(constant(C_BUTTON_EXTRA_MARGIN)) + constant(C_BUTTON_DISPLACEMENT);
	return Point(saturate(width + extra), saturate(tall + extra));
}

void Button::draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) {
	Painter *painter = get_painter();
	if (!painter)
		return;

	// The background. A disabled button has none; the hover look falls back
	// to the normal one when the skin has no hover box.
	int mode = get_draw_mode();
	// Set only when a hover box was really drawn; the label's hover colour depends on it, so a
	// skin without that box keeps the normal text colour as well.
	bool hover_drawn = false;
	bool displaced = false;
	if (mode == DRAW_HOVER) {
		const StyleBox &hover = stylebox(SB_BUTTON_HOVER);
		if (hover.mode != StyleBox::MODE_NONE) {
			painter->draw_stylebox(hover, Point(), p_size);
			hover_drawn = true;
		} else {
			mode = DRAW_NORMAL;
		}
	}
	if (mode == DRAW_NORMAL) {
		painter->draw_stylebox(stylebox(SB_BUTTON_NORMAL), Point(), p_size);
	} else if (mode == DRAW_PRESSED) {
		painter->draw_stylebox(stylebox(SB_BUTTON_PRESSED), Point(), p_size);
		displaced = true;
	}

	// The content box comes from the normal box whichever box was drawn, so
	// the contents only move by the displacement. Places are worked out in
	// 64 bits and held to the int's range where they are drawn: the margins
	// and constants are the skin's, which a script may set to anything, and
	// the texts' widths may reach the int's edge.
	const StyleBox &normal = stylebox(SB_BUTTON_NORMAL);
	Sint64 left = painter->get_stylebox_margin(normal, MARGIN_LEFT);
	Sint64 top = painter->get_stylebox_margin(normal, MARGIN_TOP);
	Sint64 right = painter->get_stylebox_margin(normal, MARGIN_RIGHT);
	Sint64 bottom = painter->get_stylebox_margin(normal, MARGIN_BOTTOM);
	Sint64 extra = constant(C_BUTTON_EXTRA_MARGIN);
	Sint64 displacement = constant(C_BUTTON_DISPLACEMENT);
	Sint64 origin_x = left + extra;
	Sint64 origin_y = top + extra;
	if (displaced) {
		origin_x += displacement;
		origin_y += displacement;
	}
	// Takes off what the measuring added around the contents: a 73 wide button with side margins
	// of 6, no extra margin and displacement 1 leaves 60, enough for an icon of 16, a gap of 4 and
	// a text of 40. It can go negative when the button is smaller than its minimum.
	Sint64 box_x = p_size.x - (left + right + 2 * extra + displacement);
	Sint64 box_y = p_size.y - (top + bottom + 2 * extra + displacement);
	Sint64 separation = constant(C_BUTTON_SEPARATION);

	if (constant(C_BUTTON_HAS_CHECKBOX) != 0) {
		int side = constant(C_BUTTON_CHECKBOX_SIZE);
		Point check = side > 0 ? Point(side, side) : bitmap_size(painter, bitmap(BITMAP_BUTTON_UNCHECKED));
		// Centred in the content box's height. The sum stays in 64 bits and is clamped only once
		// it is complete.
		Point at(saturate(origin_x), saturate(origin_y + (box_y - check.y) / 2));
		if (side > 0) {
			painter->draw_stylebox(stylebox(is_pressed() ? SB_BUTTON_CHECKED : SB_BUTTON_UNCHECKED), at, check);
		} else {
			BitmapID check_bitmap = bitmap(is_pressed() ? BITMAP_BUTTON_CHECKED : BITMAP_BUTTON_UNCHECKED);
			if (check_bitmap >= 0)
				painter->draw_bitmap(check_bitmap, at, white);
		}
		// From here on origin_x and box_x describe the space still free; each part drawn at the
		// left moves the one and shrinks the other by the same amount.
		origin_x += check.x + separation;
		box_x -= check.x + separation;
	}

	BitmapID shown_icon = icon_in_use(painter, get_icon());
	if (shown_icon >= 0) {
		Point icon_size = painter->get_bitmap_size(shown_icon);
		painter->draw_bitmap(shown_icon, Point(saturate(origin_x), saturate(origin_y + (box_y - icon_size.y) / 2)), white);
		Sint64 used = icon_size.x + (text.empty() ? 0 : separation);
		origin_x += used;
		box_x -= used;
	}

	FontID text_font = font(FONT_BUTTON);
	int base_line = saturate(origin_y + (box_y - painter->get_font_height(text_font)) / 2 + painter->get_font_ascent(text_font));
	// The shortcut is placed first, against the right end of the free space, because the label is
	// centred in what it leaves over.
	Sint64 room = box_x;
	if (shortcut != 0) {
		String shortcut_text = KeycodeTranslator::keycode_to_text(shortcut);
		int width = painter->get_font_string_width(text_font, shortcut_text);
		painter->draw_text(text_font, Point(saturate(origin_x + room - width), base_line), shortcut_text, color(COLOR_BUTTON_SHORTCUT_FONT), -1);
		room -= width;
	}

	Sint64 x = origin_x;
	// With 60 left and a 40 wide text the label moves 10 to the right. Otherwise it starts
	// directly after the check box and icon.
	if (constant(C_BUTTON_LABEL_ALIGN_CENTER) != 0)
		x += (room - painter->get_font_string_width(text_font, text)) / 2;
	const Color &text_color = color(hover_drawn ? COLOR_BUTTON_FONT_HOVER : COLOR_BUTTON_FONT);
	painter->draw_text(text_font, Point(saturate(x), base_line), text, text_color, -1);

	if (accelerator >= 0) {
		// The underline is a "_" drawn on the same base line, moved right by the widths of the
		// characters before the marked one; for "File" with index 0 it sits at the label's own x.
		Sint64 under = x;
		for (int i = 0; i < accelerator; i++)
			under += painter->get_font_char_width(text_font, text[i]);
		painter->draw_text(text_font, Point(saturate(under), base_line), "_", color(COLOR_BUTTON_FONT), -1);
	}

	// Drawn last and over the whole button, so it lies on top of the contents and does not move
	// with the displacement.
	if (has_focus())
		painter->draw_stylebox(stylebox(SB_BUTTON_FOCUS), Point(), p_size);
}

Button::Button(BitmapID p_icon) :
		icon(p_icon) {
}

Button::Button(const String &p_text, BitmapID p_icon) :
		icon(p_icon) {
	// Only parses: unlike set_text, it asks for no size check or redraw.
	parse_accelerator(p_text);
}

Button::~Button() {
}

// ---- CheckButton ----

const StyleBox &CheckButton::stylebox(int p_index) {
	return Button::stylebox(translate_button_stylebox(p_index, BUTTON_SKIN_CHECK_BUTTON));
}

FontID CheckButton::font(int p_index) {
	return Button::font(p_index == FONT_BUTTON ? FONT_CHECKBUTTON : p_index);
}

BitmapID CheckButton::bitmap(int p_index) {
	return Button::bitmap(translate_button_bitmap(p_index, BUTTON_SKIN_CHECK_BUTTON));
}

// These two answers must come before the translation, whose table has no row for them and would
// let the plain button's skin values through.
int CheckButton::constant(int p_index) {
	if (p_index == C_BUTTON_HAS_CHECKBOX)
		return 1;
	if (p_index == C_BUTTON_LABEL_ALIGN_CENTER)
		return 0;
	return Button::constant(translate_button_constant(p_index, BUTTON_SKIN_CHECK_BUTTON));
}

const Color &CheckButton::color(int p_index) {
	return Button::color(translate_button_color(p_index, BUTTON_SKIN_CHECK_BUTTON));
}

CheckButton::CheckButton(BitmapID p_icon) :
		Button(p_icon) {
	// Toggle mode makes clicks flip the state, and set_checked relies on it, as set_pressed does
	// nothing without it.
	set_toggle_mode(true);
}

CheckButton::CheckButton(const String &p_text, BitmapID p_icon) :
		Button(p_text, p_icon) {
	set_toggle_mode(true);
}

CheckButton::~CheckButton() {
}

// ---- MenuButton ----

const StyleBox &MenuButton::stylebox(int p_index) {
	return Button::stylebox(translate_button_stylebox(p_index, BUTTON_SKIN_MENU_BUTTON));
}

FontID MenuButton::font(int p_index) {
	return Button::font(FONT_MENUBUTTON);
}

BitmapID MenuButton::bitmap(int p_index) {
	return Button::bitmap(translate_button_bitmap(p_index, BUTTON_SKIN_MENU_BUTTON));
}

int MenuButton::constant(int p_index) {
	// The item's own flag decides, not the skin, so items with and without a check box can stand
	// in one menu.
	if (p_index == C_BUTTON_HAS_CHECKBOX)
		return has_check ? 1 : 0;
	if (p_index == C_BUTTON_LABEL_ALIGN_CENTER)
		return 0;
	return Button::constant(translate_button_constant(p_index, BUTTON_SKIN_MENU_BUTTON));
}

const Color &MenuButton::color(int p_index) {
	return Button::color(translate_button_color(p_index, BUTTON_SKIN_MENU_BUTTON));
}

String MenuButton::get_type() {
	return "MenuButton";
}

// Runs as the click's first hook, so receivers hear of the item before those of pressed_signal. A
// receiver may destroy the button, so nothing here may touch it after the call.
void MenuButton::pressed() {
	item_pressed_signal.call(this);
}

// Reached only in toggle mode, after pressed(), so a checkable item emits both signals for one
// click.
void MenuButton::toggled(bool p_pressed) {
	item_toggled_signal.call(this, p_pressed);
}

MenuButton::MenuButton(BitmapID p_icon, bool p_has_check) :
		Button(p_icon),
		has_check(p_has_check) {
	// Without a check box the item starts outside toggle mode, so its clicks only reach pressed().
	set_toggle_mode(p_has_check);
}

MenuButton::MenuButton(const String &p_text, BitmapID p_icon, bool p_has_check) :
		Button(p_text, p_icon),
		has_check(p_has_check) {
	set_toggle_mode(p_has_check);
}

MenuButton::~MenuButton() {
}

} // namespace GUI
