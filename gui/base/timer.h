// Timer: how the toolkit waits. The host implements it over its own clock and
// fires the callbacks from its main loop (never from another thread), so a
// callback runs between two input events, like everything else in the GUI.
// The root window is given one and never owns it; widgets reach it through
// their window.
#pragma once

#include "types/signals/method.h"

namespace GUI {

typedef int TimerID;

enum {
	INVALID_TIMER_ID = -1,
};

class Timer {
public:
	// Calls p_callback every p_interval_ms while the host polls its timers.
	// INVALID_TIMER_ID when no timer can be made; the callback is dropped.
	virtual TimerID create_timer(const Method &p_callback, int p_interval_ms) = 0;
	// Stops the timer; an id that is not running is ignored.
	virtual void remove_timer(TimerID p_timer) = 0;
	virtual int get_interval(TimerID p_timer) = 0;
	// Takes effect after the timer's next firing.
	virtual void change_timer_interval(TimerID p_timer, int p_interval_ms) = 0;
	// The host's clock in milliseconds; it wraps.
	virtual unsigned int get_tick_ms() = 0;
	virtual ~Timer() {}
};

} // namespace GUI
