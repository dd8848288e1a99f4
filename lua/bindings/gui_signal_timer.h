// GUI::SignalTimer: a periodic timer for scripts. It runs on the timer
// service of the window tree its window belongs to, and emits timeout_signal
// each time that service fires it; scripts connect Lua functions to the
// signal like to any engine signal:
//
//   t = GUI.SignalTimer(win, 100)
//   t.timeout_signal:connect(self, self.tick)   -- tick, every 100 ms
//
// The timer runs from construction until the object or its window goes,
// whichever is first; either end takes it off the service, so the service
// never calls a dead object. The window is not owned: once it is gone the
// timer's calls report and change nothing. A window outside any tree (no
// root) has no service: the timer is never made, and its calls report.
#pragma once

#include "gui/base/timer.h"
#include "gui/base/window.h"
#include "types/gone_notice.h"
#include "types/signals/signals.h"

namespace GUI {

class SignalTimer : public SignalTarget {
	TimerID id = INVALID_TIMER_ID;
	GoneWatch<Window> window; // null once the window went
	Timer *service = nullptr; // the window root's, running the timer; null while there is none

	void timeout();
	// The window is going, its service still there: the timer leaves it.
	void window_gone();

	SignalTimer(const SignalTimer &) = delete;
	SignalTimer &operator=(const SignalTimer &) = delete;

public:
	Signal<Method> timeout_signal;

	// The period the service keeps for the timer, in milliseconds; -1 after
	// a report when there is no timer.
	int get_interval();
	// Sets the period; reported and ignored when there is no timer.
	void change_timer_interval(int p_interval_msec);

	SignalTimer(Window *p_window, int p_interval_msec);
	~SignalTimer();
};

} // namespace GUI
