// Test support: SDL 1.2 events built by hand, as the window system would
// send them, for the window driver's tests.
#pragma once

#include <cstring>

#include <SDL.h>

// A key press (or, with p_pressed false, a release) of p_keysym with the
// modifier bits p_mod. Both are stored as the numbers they are: a keysym no
// key stands for is no value of SDL's enumeration.
inline SDL_Event sdl_key(int p_keysym, int p_mod = 0, Uint16 p_unicode = 0, bool p_pressed = true) {
	SDL_Event event = {};
	event.type = p_pressed ? SDL_KEYDOWN : SDL_KEYUP;
	event.key.type = event.type;
	event.key.state = p_pressed ? SDL_PRESSED : SDL_RELEASED;
	memcpy(&event.key.keysym.sym, &p_keysym, sizeof(int));
	memcpy(&event.key.keysym.mod, &p_mod, sizeof(int));
	event.key.keysym.unicode = p_unicode;
	return event;
}

inline SDL_Event sdl_key_up(int p_keysym) {
	return sdl_key(p_keysym, 0, 0, false);
}

inline SDL_Event sdl_button(int p_button, bool p_pressed, int p_x = 0, int p_y = 0) {
	SDL_Event event = {};
	event.type = p_pressed ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
	event.button.type = event.type;
	event.button.button = Uint8(p_button);
	event.button.state = p_pressed ? SDL_PRESSED : SDL_RELEASED;
	event.button.x = Uint16(p_x);
	event.button.y = Uint16(p_y);
	return event;
}

inline SDL_Event sdl_motion(int p_x, int p_y, int p_xrel, int p_yrel, int p_state = 0) {
	SDL_Event event = {};
	event.type = SDL_MOUSEMOTION;
	event.motion.type = SDL_MOUSEMOTION;
	event.motion.x = Uint16(p_x);
	event.motion.y = Uint16(p_y);
	event.motion.xrel = Sint16(p_xrel);
	event.motion.yrel = Sint16(p_yrel);
	event.motion.state = Uint8(p_state);
	return event;
}
