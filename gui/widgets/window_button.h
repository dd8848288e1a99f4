// WindowButton: the close, maximise and minimise buttons of a title row,
// each drawn as the skin's bitmap for it, or as a letter ("X", "^", "_")
// when the skin has none (a bitmap id of 0 counts as none). Pressing the
// close button hides its window; the other two only announce the press
// through pressed_signal for the script to act on. They never take the
// focus.
#pragma once

#include "gui/widgets/base_button.h"

namespace GUI {

class WindowButton : public BaseButton {
	int mode;

	BitmapID mode_bitmap();

public:
	enum Mode {
		MODE_CLOSE = 0,
		MODE_FULL = 1,
		MODE_MIN = 2,
	};

	void draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) override;
	Point get_minimum_size_internal() override;
	void pressed() override;

	explicit WindowButton(int p_mode);
	~WindowButton() override;
};

} // namespace GUI
