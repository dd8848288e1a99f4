// UpDown: a pair of arrows, up in the upper half and down in the lower half,
// that step a range with the mouse: the left button by a step, the middle
// one by a page, the right one to the end; the wheel steps wherever it is.
// The arrows are drawn as filled triangles in COLOR_UPDOWN, or, when the
// skin's C_UPDOWN_ARROW_SIZE is 0 or less, as its BITMAP_UPDOWN picture.
// Without a range it ignores the mouse and draws nothing.
#pragma once

#include "gui/widgets/range_owner.h"

namespace GUI {

class UpDown : public RangeOwner {
	Point size; // as last resized

	void draw_arrow(Painter *p_painter, int p_margin, int p_width, int p_half, int p_base, int p_height, bool p_up);

public:
	void resize(const Point &p_new_size) override;
	void draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) override;
	void mouse_button(const Point &p_pos, int p_button, bool p_pressed, int p_modifier_mask) override;
	Point get_minimum_size_internal() override;
	String get_type() override;
};

} // namespace GUI
