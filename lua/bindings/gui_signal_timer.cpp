/*
 * Runs one repeating timer on a window's service and turns each firing into an emission of
 * timeout_signal; id and service together record whether there is a timer to query, change or
 * remove.
 */
#include "lua/bindings/gui_signal_timer.h"

#include "types/error_macros.h"

namespace GUI {

void SignalTimer::timeout() {
	timeout_signal.call();
}

void SignalTimer::window_gone() {
	if (id != INVALID_TIMER_ID && service)
		service->remove_timer(id);
	// With both cleared, the destructor skips its own removal, and later calls cannot reach the
	// service.
	id = INVALID_TIMER_ID;
	service = nullptr;
}

int SignalTimer::get_interval() {
	FAIL_IF_V(!window, -1);
	FAIL_IF_V(id == INVALID_TIMER_ID, -1);
	return service->get_interval(id);
}

void SignalTimer::change_timer_interval(int p_interval_msec) {
	FAIL_IF(!window);
	FAIL_IF(id == INVALID_TIMER_ID);
	service->change_timer_interval(id, p_interval_msec);
}

SignalTimer::SignalTimer(Window *p_window, int p_interval_msec) :
		window(p_window, Method(this, &SignalTimer::window_gone)) {
	FAIL_IF(!p_window);
	// The root's service, or null after the window's "No root" report.
	service = p_window->get_timer();
	if (service)
		id = service->create_timer(Method(this, &SignalTimer::timeout), p_interval_msec);
}

SignalTimer::~SignalTimer() {
	if (id != INVALID_TIMER_ID && service)
		service->remove_timer(id);
}

} // namespace GUI
