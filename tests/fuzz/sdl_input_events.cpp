// The window driver's translation of SDL events into input records: what
// the window system sends arrives as SDL events of any type with any field
// values, some straight from the pump and some still waiting in SDL's queue
// (a mouse motion takes the motions queued behind it).
//
// Input: records of one action byte and the bytes of one SDL_Event. Bit 0 of
// the action queues the event instead of translating it at once; the other
// bits advance the millisecond clock of the double-click test. At the end
// the queue is drained through the translation.
//
// Every record must be a defined one: accepted exactly for the input event
// types, a key code inside the key table, an axis value inside the engine's
// range, a double click only on a left press, the echo memory a key or -1.
#include <cstdlib>
#include <cstring>

#include "drivers/sdl/input_sdl.h"
#include "os/keyboard.h"
#include "tests/fuzz/fuzz_support.h"

#include <SDL.h>

static unsigned int fuzz_now = 0;
static unsigned int fuzz_clock() {
	return fuzz_now;
}

extern "C" int LLVMFuzzerInitialize(int *p_argc, char ***p_argv) {
	start_engine();
	// SDL's event queue without a display.
	setenv("SDL_VIDEODRIVER", "dummy", 1);
	if (SDL_Init(SDL_INIT_VIDEO) != 0)
		fuzz_fail("SDL's dummy video driver did not start");
	input_clock_func = fuzz_clock;
	return 0;
}

static bool is_input_type(int p_type) {
	switch (p_type) {
		case SDL_KEYDOWN:
		case SDL_KEYUP:
		case SDL_MOUSEMOTION:
		case SDL_MOUSEBUTTONDOWN:
		case SDL_MOUSEBUTTONUP:
		case SDL_JOYAXISMOTION:
		case SDL_JOYBUTTONDOWN:
		case SDL_JOYBUTTONUP:
			return true;
		default:
			return false;
	}
}

static void translate_and_check(const SDL_Event &p_event, int &r_last_key) {
	InputEvent record;
	record.type = -1; // the translation must clear it
	bool accepted = translate_sdl_event(p_event, record, r_last_key);
	FUZZ_CHECK(accepted == is_input_type(p_event.type));
	FUZZ_CHECK(r_last_key >= -1 && r_last_key < KEY_MAX);
	if (!accepted) {
		FUZZ_CHECK(record.type == InputEvent::NONE);
		return;
	}
	switch (record.type) {
		case InputEvent::KEY:
			FUZZ_CHECK(record.key.scancode < KEY_MAX);
			break;
		case InputEvent::MOUSE_BUTTON:
			FUZZ_CHECK(!record.mouse_button.doubleclick || (record.mouse_button.pressed && record.mouse_button.button_index == 1));
			break;
		case InputEvent::JOYSTICK_MOTION:
			FUZZ_CHECK(record.joy_motion.axis_value >= -JOY_AXIS_MAX && record.joy_motion.axis_value < JOY_AXIS_MAX);
			break;
		case InputEvent::MOUSE_MOTION:
		case InputEvent::JOYSTICK_BUTTON:
			break;
		default:
			fuzz_fail("an accepted event without a record type");
	}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	PoolBalance balance;
	InputReader input(p_data, p_size);
	forget_previous_click();
	fuzz_now = 0;
	int last_key = -1;
	while (!input.is_done()) {
		uint8_t action = input.get_u8();
		std::string bytes = input.get_bytes(sizeof(SDL_Event));
		SDL_Event event;
		memset(&event, 0, sizeof(event));
		memcpy(&event, bytes.data(), bytes.size());
		fuzz_now += action >> 1;
		// A window-manager event carries a pointer that SDL follows when it
		// queues the event: only SDL itself makes those, so the pump hands
		// them over, and they are never queued here.
		if ((action & 1) && event.type != SDL_SYSWMEVENT)
			SDL_PushEvent(&event); // a full queue refuses it, as SDL does
		else
			translate_and_check(event, last_key);
	}
	SDL_Event waiting;
	while (SDL_PollEvent(&waiting))
		translate_and_check(waiting, last_key);
	return 0;
}
