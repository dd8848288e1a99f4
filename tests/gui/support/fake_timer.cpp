/*
 * Keeps a table of timers indexed by id and a clock that only advance() moves. Removing a timer
 * marks its entry inactive without erasing it, so the ids of the others stay valid indexes.
 */
#include "tests/gui/support/fake_timer.h"

GUI::TimerID FakeTimer::create_timer(const Method &p_callback, int p_interval_ms) {
	if (refuse)
		return GUI::INVALID_TIMER_ID;
	Entry e;
	e.callback = p_callback;
	e.interval = p_interval_ms;
	e.left = p_interval_ms;
	e.active = true;
	timers.push_back(e);
	return GUI::TimerID(timers.size() - 1);
}

void FakeTimer::remove_timer(GUI::TimerID p_timer) {
	removed.push_back(p_timer);
	if (is_active(p_timer)) {
		timers[p_timer].active = false;
		timers[p_timer].callback.clear();
	}
}

int FakeTimer::get_interval(GUI::TimerID p_timer) {
	return is_active(p_timer) ? timers[p_timer].interval : -1;
}

void FakeTimer::change_timer_interval(GUI::TimerID p_timer, int p_interval_ms) {
	// The time left is not touched, so a new interval counts only from the next firing on.
	if (is_active(p_timer))
		timers[p_timer].interval = p_interval_ms;
}

unsigned int FakeTimer::get_tick_ms() {
	return now;
}

void FakeTimer::advance(int p_ms) {
	// The clock moves in full before any callback runs, so a callback reads the end of the
	// advance.
	now += unsigned(p_ms);
	// Timers made by a callback wait for the next advance.
	size_t count = timers.size();
	for (size_t id = 0; id < count; id++) {
		if (!timers[id].active)
			continue;
		if (timers[id].interval < 1) {
			Method callback = timers[id].callback;
			callback.call();
			continue;
		}
		int elapsed = p_ms;
		// Entries are read afresh after each call: a callback may have made
		// timers (moving the table) or removed this one.
		while (elapsed > 0 && timers[id].active) {
			// With an interval of 250, advance(600) takes steps of 250, 250 and 100: two calls,
			// and 150 left.
			int step = elapsed < timers[id].left ? elapsed : timers[id].left;
			timers[id].left -= step;
			elapsed -= step;
			if (timers[id].left > 0)
				continue;
			timers[id].left = timers[id].interval;
			// The call runs on a copy, since remove_timer() clears the stored callback.
			Method callback = timers[id].callback;
			callback.call();
		}
	}
}

bool FakeTimer::is_active(GUI::TimerID p_timer) const {
	return p_timer >= 0 && size_t(p_timer) < timers.size() && timers[p_timer].active;
}

int FakeTimer::active_count() const {
	int count = 0;
	for (const Entry &e : timers)
		count += e.active ? 1 : 0;
	return count;
}
