// WindowTop: the title bar of a dialog - its text on the skin's SB_WINDOWTOP
// box - which moves its window while it is dragged with the left button.
// It keeps no drag state of its own: the window's grab keeps the motion
// coming to it while the button is down, and each motion moves the window by
// exactly the motion's relative amount.
#pragma once

#include "gui/base/widget.h"

namespace GUI {

class WindowTop : public Widget {
	String text;

public:
	void set_text(const String &p_text);

	void draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) override;
	void mouse_motion(const Point &p_pos, const Point &p_motion, int p_button_mask) override;
	// The box's height and a line of its font; no width of its own.
	Point get_minimum_size_internal() override;

	explicit WindowTop(const String &p_text);
	~WindowTop() override;
};

} // namespace GUI
