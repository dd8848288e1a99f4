// The window driver's input translation: SDL 1.2 events become the engine's
// InputEvent records, with engine key codes (the key table of os/keyboard.h),
// modifiers, the typed character, key echo and double clicks; joystick axes
// get their dead zone. Events with no engine record (ball, hat, focus,
// window and system events) are refused, and the caller drops them.
#pragma once

#include "os/input_event.h"

union SDL_Event;

// Milliseconds, for the double-click test. SDL_GetTicks, unless a test sets
// its own clock.
typedef unsigned int (*InputClockFunc)();
extern InputClockFunc input_clock_func;

// Fills r_event (cleared first) from p_event; false when the event has no
// engine record. r_last_key is the caller's memory of the key pressed last
// (-1 for none), which key echo is judged by.
//
// A mouse motion takes every further motion waiting in SDL's queue with it:
// the record has the last position and button state and the summed motion.
// A left press less than 250 ms after the previous left press is a double
// click; that time is remembered for the whole process.
bool translate_sdl_event(const SDL_Event &p_event, InputEvent &r_event, int &r_last_key);

// An SDL axis value (-32768 to 32767) to the engine's range (-JOY_AXIS_MAX
// to JOY_AXIS_MAX - 1), 0 within 12288 of the centre.
void joy_axis_deadzone(int &r_value);

// Forgets the previous left press, so the next one is no double click.
void forget_previous_click();

// Whether p_event is the memory-dump key: m pressed with left Shift and left
// Ctrl held, whatever else is.
bool is_memory_dump_key(const SDL_Event &p_event);
// Prints "printing all mem.." and the static pool's list of blocks.
void print_all_memory();
