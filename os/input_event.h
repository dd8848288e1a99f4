// InputEvent: the engine's one input record. The platform's event translation
// fills it, the scene main loop queues copies of it, and the GUI bridge and
// the scripts read it. `type` names the member that means something; every
// other member stays cleared, so a record can be copied, queued and compared
// whatever its kind.
//
// Key records carry engine key codes (os/keyboard.h), never a platform's own
// numbers; coordinates are window pixels.
#pragma once

#include "types/typedefs.h"

enum {
	JOY_AXIS_MAX = 1024, // joystick axis values run from -JOY_AXIS_MAX to JOY_AXIS_MAX - 1
};

// The modifier keys held with an event, left and right alike.
struct InputModifierStatus {
	bool shift = false;
	bool alt = false;
	bool control = false;
	bool meta = false;

	bool operator==(const InputModifierStatus &p_other) const {
		return shift == p_other.shift && alt == p_other.alt && control == p_other.control && meta == p_other.meta;
	}
};

// What both mouse records share.
struct InputEventMouse {
	InputModifierStatus mod;
	Sint16 x = 0;
	Sint16 y = 0;
	Sint16 global_x = 0; // not filled by the window driver: always 0
	Sint16 global_y = 0;
};

struct InputEventMouseMotion : public InputEventMouse {
	Uint8 button_mask = 0; // bit 0 left, bit 1 middle, bit 2 right
	Sint16 relative_x = 0; // motion since the previous record
	Sint16 relative_y = 0;
};

struct InputEventMouseButton : public InputEventMouse {
	Uint8 button_index = 0; // 1 left, 2 middle, 3 right, 4 wheel up, 5 wheel down
	bool pressed = false;
	bool doubleclick = false; // a left press soon after the previous left press
};

struct InputEventJoystickMotion {
	Uint8 axis = 0;
	int axis_value = 0; // -JOY_AXIS_MAX to JOY_AXIS_MAX - 1, 0 inside the dead zone
};

struct InputEventJoystickButton {
	Uint8 button_index = 0;
	bool pressed = false;
};

struct InputEventKey {
	InputModifierStatus mod;
	bool pressed = false;
	Uint16 scancode = 0; // the engine key code (KEY_*), not a hardware scan code
	Uint16 unicode = 0; // the character the key typed, 0 for none
	bool echo = false; // an automatic repeat of the key pressed last
};

struct InputEvent {
	enum Type {
		NONE = 0,
		KEY = 1,
		MOUSE_MOTION = 2,
		MOUSE_BUTTON = 3,
		JOYSTICK_MOTION = 4,
		JOYSTICK_BUTTON = 5,
	};

	int type = NONE;
	InputEventMouseMotion mouse_motion;
	InputEventMouseButton mouse_button;
	InputEventJoystickMotion joy_motion;
	InputEventJoystickButton joy_button;
	InputEventKey key;
};
