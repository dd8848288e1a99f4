// GUI_EventTranslator: the one road from engine input into the toolkit. The
// script hands each InputEvent of its main loop to push_event, once and in
// arrival order; the translator turns it into the main window's key,
// mouse_motion, mouse_button or mouse_doubleclick, and the window dispatches
// from there. The toolkit never polls the platform itself.
#pragma once

struct InputEvent;

namespace GUI {
class Window;
}

class GUI_EventTranslator {
	GUI::Window *main_window; // not owned

public:
	// A key with its modifier mask; a motion with its button mask (and no
	// modifiers); a button with its modifier mask, followed by a double
	// click when the event says it is one. Joystick events and events of no
	// type reach the toolkit not at all. The events' own coordinates are
	// used, never the global ones.
	void push_event(const InputEvent &p_event);

	explicit GUI_EventTranslator(GUI::Window *p_main_window);
};
