// WindowBox: the root frame of a dialog. Top to bottom: a title row (a
// WindowTop that drags the window, and with p_close a close button at its
// right), a spacer C_WINDOWBOX_SPACER high, and the content box, which takes
// the spare height and holds whatever the dialog adds with add_frame.
#pragma once

#include "gui/containers/box_container.h"

namespace GUI {

class WindowTop;
class Widget;

class WindowBox : public VBoxContainer {
	Widget *spacer = nullptr;
	WindowTop *window_top = nullptr;
	VBoxContainer *content = nullptr;
	HBoxContainer *top_row = nullptr;

public:
	// Into the content box, with that stretch ratio.
	void add_frame(Frame *p_frame, int p_stretch_ratio = 0);
	WindowTop *get_window_top() const;
	HBoxContainer *get_top_hb() const;

	void set_in_window() override;

	// p_resize is taken and has no effect.
	WindowBox(const String &p_top_text, bool p_close, bool p_resize = false);
	~WindowBox() override;
};

} // namespace GUI
