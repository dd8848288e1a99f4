/*
 * Lays out a dialog as a column of title row, spacer and content, and forwards frames added later
 * to the content alone. The spacer gets its height in set_in_window, not in the constructor.
 */
#include "gui/bundles/window_box.h"

#include "gui/base/skin.h"
#include "gui/widgets/window_button.h"
#include "gui/widgets/window_top.h"

namespace GUI {

void WindowBox::add_frame(Frame *p_frame, int p_stretch_ratio) {
	if (!content)
		return;
	content->add_frame(p_frame, p_stretch_ratio);
	content->check_minimum_size();
}

WindowTop *WindowBox::get_window_top() const {
	return window_top;
}

HBoxContainer *WindowBox::get_top_hb() const {
	return top_row;
}

void WindowBox::set_in_window() {
	// Width 0 keeps the spacer from widening the box, which is at least as wide as its widest
	// visible child. Without a window the spacer keeps the size it has.
	if (spacer && get_window())
		spacer->set_minimum_size(Point(0, constant(C_WINDOWBOX_SPACER)));
}

WindowBox::WindowBox(const String &p_top_text, bool p_close, bool p_resize) {
	PartsOnExit<Container> parts(this);
	// A part the pool refuses is left out (the pool has reported); the box
	// works with what it got.
	top_row = pool_new(HBoxContainer);
	// The title and the close button live in this row, so without it neither is made.
	if (top_row) {
		VBoxContainer::add_frame(top_row, 0);
		window_top = pool_new(WindowTop(p_top_text));
		if (window_top)
			top_row->add_frame(window_top, 1);
		if (p_close) {
			WindowButton *close = pool_new(WindowButton(WindowButton::MODE_CLOSE));
			if (close)
				top_row->add_frame(close, 0);
		}
	}
	spacer = pool_new(Widget);
	if (spacer)
		VBoxContainer::add_frame(spacer, 0);
	content = pool_new(VBoxContainer);
	if (content)
		VBoxContainer::add_frame(content, 1);
}

WindowBox::~WindowBox() {
}

} // namespace GUI
