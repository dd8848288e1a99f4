// GUI_Timer: the toolkit's timers on the engine's clock. A fixed table of
// MAX_TIMERS entries; the script calls poll() once per frame from its main
// loop, and every timer whose interval has passed fires there, on the main
// thread, between two input events. Nothing fires anywhere else.
//
// Time is the engine Time service's tick in whole milliseconds, kept in 32
// bits: it wraps after about 49 days, and every difference is taken modulo
// 2^32, so a poll across the wrap still sees the true elapsed time.
//
// A poll fires a timer once for every whole interval the elapsed time covers
// (catch-up) and keeps the remainder for the next poll. Intervals below 1 ms
// are taken as 1 ms: a timer of interval 0 would otherwise fire without end
// inside one poll.
#pragma once

#include "gui/base/life_watch.h"
#include "gui/base/timer.h"
#include "types/typedefs.h"

class GUI_Timer : public GUI::Timer {
public:
	enum { MAX_TIMERS = 2048 };

private:
	struct Entry {
		Method callback;
		int interval = 0; // ms, at least 1 while active
		Uint32 left = 0; // ms until the next firing
		bool active = false;
		Uint32 born = 0; // the poll count when the timer was made
	};

	Entry timers[MAX_TIMERS];
	// Indices of the active entries. Creation appends; removal moves the
	// last index into the gap, so the order is creation order only until
	// the first removal.
	int active_list[MAX_TIMERS];
	int active_count = 0;
	Uint32 last_tick = 0; // ms, of the last poll that found time had passed
	Uint32 polls = 0; // polls that found time had passed; wraps
	// Over each poll: a callback may free this service (a script tearing
	// its GUI down, the window's postponed end of its bridges with it).
	GUI::LifeWatch life;

public:
	GUI::TimerID create_timer(const Method &p_callback, int p_interval_ms) override;
	void remove_timer(GUI::TimerID p_timer) override;
	int get_interval(GUI::TimerID p_timer) override;
	void change_timer_interval(GUI::TimerID p_timer, int p_interval_ms) override;
	// The Time service's microsecond tick / 1000, wrapped to 32 bits; 0 with
	// a report when there is no Time service.
	unsigned int get_tick_ms() override;

	// Fires the due timers. A callback may create and remove timers: one
	// removed in a poll is never called after its removal (a timer that
	// removes itself gives up the rest of its catch-up: whoever owned its
	// callback may be gone), the entry moved into a removed one's place
	// waits for the next poll, and so does a timer made during the poll: it
	// owes nothing for time that passed before it existed. A callback may
	// poll again: the time up to the outer poll's start is counted once.
	// A callback that frees the service ends the poll there.
	void poll();

	GUI_Timer();
};
