// GUI_EventTranslator: the one road from engine input into the toolkit. The
// script hands each InputEvent of its main loop to push_event, once and in
// arrival order; the translator turns it into the main window's key,
// mouse_motion, mouse_button or mouse_doubleclick, and the window dispatches
// from there. The toolkit never polls the platform itself.
//
// The window is not owned and may go first (a script deletes it and keeps
// pushing its events): from then on each event is reported and dropped.
#pragma once

#include "gui/base/life_watch.h"
#include "gui/base/window.h"
#include "types/gone_notice.h"

struct InputEvent;

class GUI_EventTranslator {
	GoneWatch<GUI::Window> main_window; // null once the window went
	// Over each event: a handler may free this translator with the GUI it
	// tears down.
	GUI::LifeWatch life;

public:
	// A key with its modifier mask; a motion with its button mask (and no
	// modifiers); a button with its modifier mask, followed by a double
	// click when the event says it is one. Joystick events and events of no
	// type reach the toolkit not at all. The events' own coordinates are
	// used, never the global ones. A handler that frees the translator
	// drops what the event still held (a double click).
	void push_event(const InputEvent &p_event);

	explicit GUI_EventTranslator(GUI::Window *p_main_window);
};
