#include "gui_bindings/gui_timer.h"

#include "os/time.h"

// What the timers count in: a non-positive interval would never let the
// catch-up loop of poll end.
static int timer_interval(int p_interval_ms) {
	return p_interval_ms < 1 ? 1 : p_interval_ms;
}

GUI::TimerID GUI_Timer::create_timer(const Method &p_callback, int p_interval_ms) {
	for (int i = 0; i < MAX_TIMERS; i++) {
		Entry &t = timers[i];
		if (t.active)
			continue;
		t.active = true;
		t.interval = timer_interval(p_interval_ms);
		t.left = Uint32(t.interval);
		t.callback = p_callback;
		t.born = polls;
		// An entry is active exactly while its index is in the list, so the
		// list has room whenever an entry is free.
		active_list[active_count++] = i;
		return i;
	}
	return GUI::INVALID_TIMER_ID;
}

void GUI_Timer::remove_timer(GUI::TimerID p_timer) {
	for (int i = 0; i < active_count; i++) {
		int idx = active_list[i];
		CONTINUE_IF(idx<0 || idx>=MAX_TIMERS);
		if (idx != p_timer)
			continue;
		timers[idx].active = false;
		active_list[i] = active_list[--active_count];
		return;
	}
}

int GUI_Timer::get_interval(GUI::TimerID p_timer) {
	FAIL_INDEX_V(p_timer, MAX_TIMERS, -1);
	FAIL_IF_V(!timers[p_timer].active, -1);
	return timers[p_timer].interval;
}

void GUI_Timer::change_timer_interval(GUI::TimerID p_timer, int p_interval_ms) {
	FAIL_INDEX(p_timer, MAX_TIMERS);
	FAIL_IF(!timers[p_timer].active);
	// The time left stays: the new interval counts from the next firing.
	timers[p_timer].interval = timer_interval(p_interval_ms);
}

unsigned int GUI_Timer::get_tick_ms() {
	Time *time = Time::get_singleton();
	FAIL_IF_V(!time, 0);
	return Uint32(time->get_ticks_usec() / 1000);
}

void GUI_Timer::poll() {
	Uint32 now = get_tick_ms();
	if (now == last_tick)
		return;
	const Uint32 elapsed = now - last_tick;
	// Taken before any callback runs: one that polls again must not find
	// this time still owed, or the timer calling it would fire again inside
	// its own call, and so on down the stack.
	last_tick = now;
	polls++;
	GUI::LifeWatch::Scope alive(life);

	// The count is read again after every timer: callbacks change the list.
	for (int i = 0; i < active_count; i++) {
		int idx = active_list[i];
		CONTINUE_IF(idx<0 || idx>=MAX_TIMERS);
		Entry &t = timers[idx];
		CONTINUE_IF(!t.active);
		if (t.born == polls)
			continue; // made by a callback of this poll
		Uint32 d = elapsed;
		while (d != 0) {
			Uint32 step = d < t.left ? d : t.left;
			d -= step;
			t.left -= step;
			if (t.left != 0)
				continue;
			t.left = Uint32(t.interval);
			// A copy is called: the callback may remove its timer and make a
			// new one in the same entry, which replaces the stored method
			// while it runs.
			Method callback = t.callback;
			callback.call();
			if (alive.is_dead())
				return; // the service went: nothing of it may be read
			// The timer was removed during the call (its owner may be gone
			// with it: a script's timer deleted by its own handler), or the
			// entry was given to a new timer: nothing more is owed.
			if (!t.active || t.born == polls)
				break;
		}
	}
}

GUI_Timer::GUI_Timer() {
	last_tick = get_tick_ms();
}
