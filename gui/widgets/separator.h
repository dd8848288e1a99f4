// Separator: a thin line drawn with the skin's SB_SEPARATOR box, across the
// middle of its area - horizontal (HSeparator) or vertical (VSeparator) -
// and kept C_SEPARATOR_EXTRA_MARGIN away from its ends. Pop-up menus put
// one between groups of items.
#pragma once

#include "gui/base/widget.h"

namespace GUI {

class Separator : public Widget {
	Orientation dir; // HORIZONTAL: a horizontal line

public:
	void draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) override;
	// The box's minimum, the margins added across the line only.
	Point get_minimum_size_internal() override;

	explicit Separator(Orientation p_dir);
};

class HSeparator : public Separator {
public:
	HSeparator() :
			Separator(HORIZONTAL) {}
};

class VSeparator : public Separator {
public:
	VSeparator() :
			Separator(VERTICAL) {}
};

} // namespace GUI
