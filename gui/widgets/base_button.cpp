#include "gui/widgets/base_button.h"

#include "os/keyboard.h"

namespace GUI {

void BaseButton::complete_click() {
	LifeWatch::Scope alive(life);
	press_in_progress = false;
	if (toggle_mode)
		pressed_state = !pressed_state;
	pressed();
	if (alive.is_dead())
		return;
	pressed_signal.call();
	if (alive.is_dead())
		return;
	if (toggle_mode) {
		// Read again: a handler (a button group) may have set it.
		toggled(pressed_state);
		if (alive.is_dead())
			return;
		toggled_signal.call(pressed_state);
		if (alive.is_dead())
			return;
	}
	update();
}

void BaseButton::mouse_button(const Point &p_pos, int p_button, bool p_pressed, int p_modifier_mask) {
	// The position is not looked at: a press reaches the button only where
	// the window's hit test found it, and the release because the button
	// holds the grab.
	if (disabled || p_button != BUTTON_LEFT)
		return;
	if (p_pressed) {
		press_in_progress = true;
		pointer_inside = true;
		update();
		return;
	}
	if (press_in_progress && pointer_inside) {
		complete_click();
		return;
	}
	press_in_progress = false;
	update();
}

bool BaseButton::key(unsigned long p_unicode, unsigned long p_scancode, bool p_pressed, bool p_repeat, int p_modifier_mask) {
	if (disabled || p_scancode != KEY_SPACE)
		return false;
	if (p_pressed) {
		// Repeats too; the pointer's place is left as it is.
		press_in_progress = true;
		update();
		return true;
	}
	if (press_in_progress)
		complete_click(); // wherever the pointer is
	else
		update();
	return true;
}

void BaseButton::mouse_enter() {
	if (press_in_progress)
		pointer_inside = true;
	hover = true;
	update();
	hover_signal.call(true);
}

void BaseButton::mouse_leave() {
	if (press_in_progress)
		pointer_inside = false;
	hover = false;
	update();
	hover_signal.call(false);
}

void BaseButton::focus_leave() {
	press_in_progress = false;
}

String BaseButton::get_type() {
	return "Base Button";
}

void BaseButton::pressed() {
}

void BaseButton::toggled(bool p_pressed) {
}

void BaseButton::set_disabled(bool p_disabled) {
	disabled = p_disabled;
}

bool BaseButton::is_disabled() const {
	return disabled;
}

void BaseButton::set_toggle_mode(bool p_enable) {
	toggle_mode = p_enable;
}

bool BaseButton::is_toggle_mode() const {
	return toggle_mode;
}

void BaseButton::set_pressed(bool p_pressed) {
	if (!toggle_mode)
		return;
	pressed_state = p_pressed;
	update();
}

bool BaseButton::is_pressed() const {
	return pressed_state;
}

int BaseButton::get_draw_mode() const {
	if (disabled)
		return DRAW_DISABLED;
	if (!press_in_progress) {
		if (hover && !pressed_state)
			return DRAW_HOVER;
		return pressed_state ? DRAW_PRESSED : DRAW_NORMAL;
	}
	return pressed_state != pointer_inside ? DRAW_PRESSED : DRAW_NORMAL;
}

BaseButton::BaseButton() {
	set_focus_mode(FOCUS_ALL);
}

BaseButton::~BaseButton() {
}

} // namespace GUI
