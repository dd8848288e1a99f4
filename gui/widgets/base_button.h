// BaseButton: what every clickable widget shares. It turns a left press and
// release on the button, or a Space press and release while it has the
// focus, into one click, announced at the release: the pressed() hook, then
// pressed_signal, and in toggle mode the flipped state through toggled() and
// toggled_signal. It tracks the pointer and tells its subclasses which of
// four looks to draw (get_draw_mode); it draws nothing itself.
//
// A press in progress survives the pointer leaving: the window keeps the
// grab on the button and tells it when the pointer comes back, so press,
// drag out, drag back, release is still a click, while a release outside is
// none. Moving the focus away abandons a Space press.
//
// A click's handlers may destroy the button (a dialog's Close): the click
// ends at once, touching nothing of it.
#pragma once

#include "gui/base/life_watch.h"
#include "gui/base/widget.h"

namespace GUI {

class BaseButton : public Widget {
	bool toggle_mode = false;
	bool pressed_state = false; // the toggle state, "checked"
	bool hover = false;
	bool press_in_progress = false; // the left button or Space went down here and is not up yet
	bool pointer_inside = false; // while a press is in progress
	bool disabled = false;
	LifeWatch life; // over each running click

	void complete_click();

public:
	enum DrawMode {
		DRAW_NORMAL = 0,
		DRAW_PRESSED = 1,
		DRAW_HOVER = 2,
		DRAW_DISABLED = 3,
	};

	Signal<Method> pressed_signal; // a click completed
	Signal<Method1<bool>> toggled_signal; // toggle mode: the new state after a click
	Signal<Method1<bool>> hover_signal; // the pointer entered (true) or left (false)

	void mouse_button(const Point &p_pos, int p_button, bool p_pressed, int p_modifier_mask) override;
	bool key(unsigned long p_unicode, unsigned long p_scancode, bool p_pressed, bool p_repeat, int p_modifier_mask) override;
	void mouse_enter() override;
	void mouse_leave() override;
	void focus_leave() override;
	String get_type() override;

	// Run on every click before pressed_signal; empty here.
	virtual void pressed();
	// Run in toggle mode with the new state before toggled_signal; empty here.
	virtual void toggled(bool p_pressed);

	// Neither redraws nor ends a press in progress.
	void set_disabled(bool p_disabled);
	bool is_disabled() const;
	void set_toggle_mode(bool p_enable);
	bool is_toggle_mode() const;
	// In toggle mode: stores the state silently and redraws. Otherwise
	// nothing.
	void set_pressed(bool p_pressed);
	bool is_pressed() const;
	// Disabled wins; a toggled-on button under the pointer looks pressed,
	// never hovered; while a press is in progress the state shows inverted
	// as long as the pointer is inside.
	int get_draw_mode() const;

	BaseButton();
	~BaseButton() override;
};

} // namespace GUI
