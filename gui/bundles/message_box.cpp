/*
 * Builds a popup once in its constructor for repeated use: show swaps the message text, then
 * passes on to the window's own show. The getters give out the parts, or null for one that was not
 * made.
 */
#include "gui/bundles/message_box.h"

#include "gui/bundles/window_box.h"
#include "gui/containers/center_container.h"
#include "gui/widgets/button.h"
#include "gui/widgets/label.h"

namespace GUI {

void MessageBox::show(const String &p_text) {
	if (message)
		message->set_text(p_text);
	Window::show();
}

WindowBox *MessageBox::get_window_box() const {
	return window_box;
}

VBoxContainer *MessageBox::get_custom_vb() const {
	return custom_box;
}

Button *MessageBox::get_ok_button() const {
	return ok;
}

MessageBox::MessageBox(Window *p_parent, int p_size_mode) :
		Window(p_parent, MODE_POPUP, p_size_mode) {
	PartsOnExit<Window> parts(this);
	// A part the pool refuses is left out (the pool has reported).
	window_box = pool_new(WindowBox("!!", true));
	if (!window_box)
		return;
	set_root_frame(window_box);
	custom_box = pool_new(VBoxContainer);
	// Ratio 1 against the 0 of the others: in a content box 100 high with gaps of 5, children
	// needing 0, 20 and 30 leave 40, all for this one.
	if (custom_box)
		window_box->add_frame(custom_box, 1);
	message = pool_new(Label);
	if (message)
		window_box->add_frame(message, 0);
	CenterContainer *centre = pool_new(CenterContainer);
	if (!centre)
		return;
	window_box->add_frame(centre, 0);
	ok = pool_new(Button("OK", INVALID_BITMAP_ID));
	if (!ok)
		return;
	centre->set_frame(ok);
	ok->pressed_signal.connect(Method(this, &Window::hide));
}

MessageBox::~MessageBox() {
}

} // namespace GUI
