// StyleBox: how a rectangle is framed and filled. Widgets never carry a look
// of their own; they ask the skin for a style box by index and hand it to the
// painter, which draws it (Painter::draw_stylebox) and measures its content
// margins (Painter::get_stylebox_margin and friends).
//
// A style box is a value: copying one copies every field, and the custom
// drawing method it owns is cloned, so a copy keeps working after its source
// is gone.
#pragma once

#include "gui/base/types.h"
#include "types/signals/method.h"

namespace GUI {

class Painter;

struct StyleBox {
	enum Mode {
		MODE_NONE = 0, // draws nothing
		MODE_FLAT = 1, // nested one-pixel border frames and an optional fill, from `flat`
		MODE_FLAT_BITMAP = 2, // nine-slice drawing of `bitmap`
		MODE_BITMAP = 3, // drawn as MODE_FLAT_BITMAP; its minimum size may include the bitmap's centre
		MODE_CUSTOM_METHOD = 4, // the painter draws nothing for it; `custom_draw_method` is there for its owner
	};

	struct Flat {
		Color border_upleft; // top and left border lines
		Color border_downright; // bottom and right border lines
		int margin = 1; // border width in pixels: the number of nested frames
		Color center; // fill of the inside
		bool blend = false; // border colours fade towards `center`, outermost frame pure
	};

	int mode = MODE_NONE;
	Flat flat;
	// Content margins by GUI::Margin; a negative one is derived from the mode.
	int margins[4] = { -1, -1, -1, -1 };
	BitmapID bitmap = INVALID_BITMAP_ID; // nine-slice source of the bitmap modes
	// Widths of the bitmap's fixed borders, by GUI::Margin.
	int bitmap_margins[4] = { 0, 0, 0, 0 };
	// Whether MODE_FLAT fills its inside; the bitmap modes always draw their centre.
	bool draw_center = true;
	Method2<const Rect &, Painter *> custom_draw_method;

	// MODE_NONE, every margin derived.
	StyleBox() {}
	// A flat outline of p_margin pixels with an unfilled inside.
	StyleBox(int p_margin, const Color &p_upleft, const Color &p_downright);
	// A flat box of p_margin pixels filled with p_center.
	StyleBox(int p_margin, const Color &p_center, const Color &p_upleft, const Color &p_downright, bool p_blend);
};

} // namespace GUI
