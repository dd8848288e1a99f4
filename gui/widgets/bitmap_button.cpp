/*
 * Measures and paints the bitmap button, looking its bitmaps up when they are needed. Drawing
 * takes the mode from the base class and falls back from the button's own bitmaps to the skin's;
 * measuring follows the same order for the normal look alone. Without a painter, neither does
 * anything.
 */
#include "gui/widgets/bitmap_button.h"

#include "gui/base/painter.h"
#include "gui/base/skin.h"

namespace GUI {

static const Color white(255, 255, 255);

void BitmapButton::set_normal_bitmap(BitmapID p_bitmap) {
	normal = p_bitmap;
}

void BitmapButton::set_pressed_bitmap(BitmapID p_bitmap) {
	pressed_bitmap = p_bitmap;
}

void BitmapButton::set_hover_bitmap(BitmapID p_bitmap) {
	hover = p_bitmap;
}

void BitmapButton::set_icon_bitmap(BitmapID p_bitmap) {
	icon = p_bitmap;
}

void BitmapButton::set_disabled_bitmap(BitmapID p_bitmap) {
	disabled_bitmap = p_bitmap;
}

Point BitmapButton::get_minimum_size_internal() {
	Painter *painter = get_painter();
	if (!painter)
		return Point();
	if (normal >= 0)
		return painter->get_bitmap_size(normal);
	BitmapID skin_normal = bitmap(BITMAP_BUTTON_NORMAL);
	if (skin_normal >= 0)
		return painter->get_bitmap_size(skin_normal);
	return Point();
}

void BitmapButton::draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) {
	Painter *painter = get_painter();
	if (!painter)
		return;
	BitmapID own = normal;
	int skin_entry = BITMAP_BUTTON_NORMAL;
	switch (get_draw_mode()) {
		case DRAW_PRESSED:
			own = pressed_bitmap;
			skin_entry = BITMAP_BUTTON_PRESSED;
			break;
		case DRAW_HOVER:
			own = hover;
			skin_entry = BITMAP_BUTTON_HOVER;
			break;
		case DRAW_DISABLED:
			own = disabled_bitmap;
			skin_entry = BITMAP_BUTTON_DISABLED;
			break;
	}
	// Own bitmaps outrank the skin's: with only a normal bitmap set, the pressed mode shows that
	// one, not the skin's pressed bitmap.
	if (own < 0)
		own = normal;

	BitmapID shown = own;
	if (shown < 0)
		shown = bitmap(skin_entry);
	// The skin may lack this mode's entry too; if its normal bitmap is also missing, only the icon
	// is drawn.
	if (shown < 0)
		shown = bitmap(BITMAP_BUTTON_NORMAL);
	if (shown >= 0)
		painter->draw_bitmap(shown, Point(), white);

	if (icon >= 0) {
		Point icon_size = painter->get_bitmap_size(icon);
		// A 16 wide icon on a 40 wide button starts at x = 12; a larger icon gets a negative
		// offset and overhangs evenly.
		painter->draw_bitmap(icon, Point((p_size.x - icon_size.x) / 2, (p_size.y - icon_size.y) / 2), white);
	}
}

BitmapButton::BitmapButton(BitmapID p_normal, BitmapID p_pressed, BitmapID p_hover, BitmapID p_icon, BitmapID p_disabled) :
		normal(p_normal),
		pressed_bitmap(p_pressed),
		hover(p_hover),
		icon(p_icon),
		disabled_bitmap(p_disabled) {
	set_fill_vertical(false);
}

BitmapButton::~BitmapButton() {
}

} // namespace GUI
