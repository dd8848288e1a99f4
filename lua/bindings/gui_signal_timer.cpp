#include "lua/bindings/gui_signal_timer.h"

#include "gui/base/window.h"
#include "types/error_macros.h"

namespace GUI {

Timer *SignalTimer::get_timer_service() const {
	return window->get_timer();
}

void SignalTimer::timeout() {
	timeout_signal.call();
}

int SignalTimer::get_interval() {
	FAIL_IF_V(id == INVALID_TIMER_ID, -1);
	Timer *timer = get_timer_service();
	if (!timer)
		return -1;
	return timer->get_interval(id);
}

void SignalTimer::change_timer_interval(int p_interval_msec) {
	FAIL_IF(id == INVALID_TIMER_ID);
	Timer *timer = get_timer_service();
	if (timer)
		timer->change_timer_interval(id, p_interval_msec);
}

SignalTimer::SignalTimer(Window *p_window, int p_interval_msec) :
		window(p_window) {
	Timer *timer = get_timer_service();
	if (timer)
		id = timer->create_timer(Method(this, &SignalTimer::timeout), p_interval_msec);
}

SignalTimer::~SignalTimer() {
	if (id == INVALID_TIMER_ID)
		return;
	Timer *timer = get_timer_service();
	if (timer)
		timer->remove_timer(id);
}

} // namespace GUI
