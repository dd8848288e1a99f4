// ProgressBar: a frame (SB_PROGRESSBAR_FRAME) filled from the left by
// SB_PROGRESSBAR_PROGRESS in proportion to its range's unit value, with the
// value and a suffix ("%" at first) printed in the middle. Without a range
// only the frame is drawn.
#pragma once

#include "gui/widgets/range_owner.h"

namespace GUI {

class ProgressBar : public RangeOwner {
	String suffix = "%";

public:
	// Shown from the next drawing on; asks for none.
	void set_suffix(const String &p_suffix);

	void draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) override;
	Point get_minimum_size_internal() override;
};

} // namespace GUI
