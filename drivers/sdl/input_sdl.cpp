#include "drivers/sdl/input_sdl.h"

#include <cstdio>
#include <cstring>

#include "os/keyboard.h"
#include "os/memory.h"

#include <SDL.h>

static unsigned int sdl_ticks() {
	return SDL_GetTicks();
}

InputClockFunc input_clock_func = sdl_ticks;

// The previous left press, for the whole process (every window alike).
static bool has_previous_click = false;
static unsigned int previous_click_msec = 0;

void forget_previous_click() {
	has_previous_click = false;
	previous_click_msec = 0;
}

// The keysym and modifier fields are enumerations, but what arrives in them
// may be any number, which C++ would not let an enumeration hold: they are
// read as the integers they are stored as.
template <class E>
static int stored_number(const E &p_field) {
	static_assert(sizeof(E) == sizeof(int), "an enumeration stored as an int");
	int value;
	memcpy(&value, &p_field, sizeof(value));
	return value;
}

bool is_memory_dump_key(const SDL_Event &p_event) {
	if (p_event.type != SDL_KEYDOWN || stored_number(p_event.key.keysym.sym) != SDLK_m)
		return false;
	int held = KMOD_LSHIFT | KMOD_LCTRL;
	return (stored_number(p_event.key.keysym.mod) & held) == held;
}

void print_all_memory() {
	printf("printing all mem..\n");
	MemoryPoolStatic *pool = MemoryPoolStatic::get_singleton();
	if (pool)
		pool->debug_print_all_memory();
}

static InputModifierStatus modifiers_of(int p_sdl_mod) {
	InputModifierStatus mod;
	mod.shift = p_sdl_mod & KMOD_SHIFT;
	mod.alt = p_sdl_mod & KMOD_ALT;
	mod.control = p_sdl_mod & KMOD_CTRL;
	mod.meta = p_sdl_mod & KMOD_META;
	return mod;
}

static void translate_key(const SDL_KeyboardEvent &p_key, InputEventKey &r_key, int &r_last_key) {
	r_key.mod = modifiers_of(stored_number(p_key.keysym.mod));
	int code = key_of_sdl_keysym(stored_number(p_key.keysym.sym));
	// A keysym no engine key stands for keeps only its modifiers.
	if (code < 0)
		return;
	if (p_key.type == SDL_KEYUP) {
		r_last_key = -1;
	} else {
		r_key.echo = code == r_last_key;
		r_last_key = code;
	}
	r_key.scancode = Uint16(code);
	r_key.unicode = p_key.keysym.unicode;
	r_key.pressed = p_key.state == SDL_PRESSED;
}

// Positions are 16-bit on both sides; motions are summed as 16-bit values,
// wrapping as the record's fields do.
static Sint16 sum16(Sint16 p_a, Sint16 p_b) {
	return Sint16(Uint16(Uint16(p_a) + Uint16(p_b)));
}

static void translate_motion(const SDL_MouseMotionEvent &p_motion, InputEventMouseMotion &r_motion) {
	r_motion.x = Sint16(p_motion.x);
	r_motion.y = Sint16(p_motion.y);
	r_motion.relative_x = p_motion.xrel;
	r_motion.relative_y = p_motion.yrel;
	r_motion.button_mask = p_motion.state;
	// The motions waiting behind this one make one record: a frame needs
	// where the pointer went, not every step it took.
	SDL_Event later;
	while (SDL_PeepEvents(&later, 1, SDL_GETEVENT, SDL_MOUSEMOTIONMASK) > 0) {
		r_motion.x = Sint16(later.motion.x);
		r_motion.y = Sint16(later.motion.y);
		r_motion.button_mask = later.motion.state;
		r_motion.relative_x = sum16(r_motion.relative_x, later.motion.xrel);
		r_motion.relative_y = sum16(r_motion.relative_y, later.motion.yrel);
	}
	r_motion.mod = modifiers_of(SDL_GetModState());
}

static void translate_button(const SDL_MouseButtonEvent &p_button, InputEventMouseButton &r_button) {
	r_button.mod = modifiers_of(SDL_GetModState());
	r_button.button_index = p_button.button;
	r_button.pressed = p_button.type == SDL_MOUSEBUTTONDOWN;
	r_button.x = Sint16(p_button.x);
	r_button.y = Sint16(p_button.y);
	if (!r_button.pressed || p_button.button != SDL_BUTTON_LEFT)
		return;
	// Compared unsigned: the millisecond clock wraps after 49 days.
	unsigned int now = input_clock_func();
	r_button.doubleclick = has_previous_click && now - previous_click_msec < 250;
	has_previous_click = true;
	previous_click_msec = now;
}

void joy_axis_deadzone(int &r_value) {
	const int deadzone = 0x3000;
	if (r_value > -deadzone && r_value < deadzone) {
		r_value = 0;
		return;
	}
	// In double: the value is SDL's, within 16 bits, but nothing here
	// may overflow whatever it is given.
	double past = r_value > 0 ? double(r_value) - deadzone : double(r_value) + deadzone;
	r_value = int(past / 20480.0 * JOY_AXIS_MAX);
}

bool translate_sdl_event(const SDL_Event &p_event, InputEvent &r_event, int &r_last_key) {
	r_event = InputEvent();
	switch (p_event.type) {
		case SDL_KEYDOWN:
		case SDL_KEYUP:
			if (is_memory_dump_key(p_event))
				print_all_memory();
			r_event.type = InputEvent::KEY;
			translate_key(p_event.key, r_event.key, r_last_key);
			return true;
		case SDL_MOUSEMOTION:
			r_event.type = InputEvent::MOUSE_MOTION;
			translate_motion(p_event.motion, r_event.mouse_motion);
			return true;
		case SDL_MOUSEBUTTONDOWN:
		case SDL_MOUSEBUTTONUP:
			r_event.type = InputEvent::MOUSE_BUTTON;
			translate_button(p_event.button, r_event.mouse_button);
			return true;
		case SDL_JOYAXISMOTION:
			r_event.type = InputEvent::JOYSTICK_MOTION;
			r_event.joy_motion.axis = p_event.jaxis.axis;
			r_event.joy_motion.axis_value = p_event.jaxis.value;
			joy_axis_deadzone(r_event.joy_motion.axis_value);
			return true;
		case SDL_JOYBUTTONDOWN:
		case SDL_JOYBUTTONUP:
			r_event.type = InputEvent::JOYSTICK_BUTTON;
			r_event.joy_button.button_index = p_event.jbutton.button;
			r_event.joy_button.pressed = p_event.type == SDL_JOYBUTTONDOWN;
			return true;
		default:
			return false;
	}
}
