// BitmapButton: a button drawn as one of up to four bitmaps, one per draw
// mode, with an optional icon centred over it. A mode without a bitmap of its
// own shows the normal one; a button with no bitmaps at all shows the skin's
// button bitmaps. It draws no style box and no focus box, is as large as its
// normal bitmap, and does not stretch vertically.
#pragma once

#include "gui/widgets/base_button.h"

namespace GUI {

class BitmapButton : public BaseButton {
	BitmapID normal;
	BitmapID pressed_bitmap;
	BitmapID hover;
	BitmapID icon;
	BitmapID disabled_bitmap;

public:
	// None of these redraws or asks for a new minimum size.
	void set_normal_bitmap(BitmapID p_bitmap);
	void set_pressed_bitmap(BitmapID p_bitmap);
	void set_hover_bitmap(BitmapID p_bitmap);
	void set_icon_bitmap(BitmapID p_bitmap);
	void set_disabled_bitmap(BitmapID p_bitmap);

	void draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) override;
	Point get_minimum_size_internal() override;

	BitmapButton(BitmapID p_normal = INVALID_BITMAP_ID, BitmapID p_pressed = INVALID_BITMAP_ID,
			BitmapID p_hover = INVALID_BITMAP_ID, BitmapID p_icon = INVALID_BITMAP_ID,
			BitmapID p_disabled = INVALID_BITMAP_ID);
	~BitmapButton() override;
};

} // namespace GUI
