// MessageBox: a popup dialog with a message and an OK button, titled "!!".
// Top to bottom inside its window box: the custom box (for the caller's own
// frames; it takes the spare height), the message, and the OK button
// centred. OK, the close button, Escape and a press outside all close it.
//
// show(text) puts the text in place before the window is shown, so a
// SIZE_CENTER box takes the size of its content for that text and is
// centred; the OK button then has the focus unless the caller added a
// focusable frame ahead of it. On a box already shown only the text
// changes: the next layout pass grows the box when the text needs more
// room, and never moves it.
#pragma once

#include "gui/base/window.h"

namespace GUI {

class Button;
class Label;
class VBoxContainer;
class WindowBox;

class MessageBox : public Window {
	VBoxContainer *custom_box = nullptr;
	Label *message = nullptr;
	WindowBox *window_box = nullptr; // the root frame
	Button *ok = nullptr;

public:
	using Window::show;
	void show(const String &p_text);
	WindowBox *get_window_box() const;
	VBoxContainer *get_custom_vb() const;
	Button *get_ok_button() const;

	// Hidden until shown.
	explicit MessageBox(Window *p_parent, int p_size_mode = SIZE_CENTER);
	~MessageBox() override;
};

} // namespace GUI
