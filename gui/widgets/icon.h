// Icon: one bitmap, centred in the widget's area; with no bitmap of its own
// (an id below 0) the skin's default icon, and with neither nothing at all:
// it then asks for no room.
#pragma once

#include "gui/base/widget.h"

namespace GUI {

class Icon : public Widget {
	BitmapID icon; // below 0: the skin's BITMAP_ICON_DEFAULT

	// The bitmap shown; below 0 for none.
	BitmapID get_shown_bitmap();

public:
	BitmapID get_bitmap() const;
	void set_bitmap(BitmapID p_bitmap);

	String get_type() override;
	void draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) override;
	Point get_minimum_size_internal() override;

	explicit Icon(BitmapID p_bitmap);
};

} // namespace GUI
