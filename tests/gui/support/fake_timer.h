// Test support: a GUI::Timer on a clock that moves only when the test says.
// Ids are handed out from 0 upwards and never reused. advance(ms) moves the
// clock and fires every timer once for each whole interval the time covers,
// in the order the timers were made, keeping the remainder for the next
// advance - as the engine's timer does between two polls. A timer removed by
// a callback fires no more; one made by a callback starts counting at the
// next advance.
//
//   FakeTimer timer;
//   GUI::Window root(&painter, &timer, &skin);  // makes the tooltip timer
//   timer.advance(500);                          // two ticks
//   EXPECT_EQ(timer.active_count(), 1);
#pragma once

#include <vector>

#include "gui/base/timer.h"

class FakeTimer : public GUI::Timer {
public:
	struct Entry {
		Method callback;
		int interval = 0; // ms
		int left = 0; // ms until it fires next
		bool active = false;
	};

	std::vector<Entry> timers; // by id
	std::vector<GUI::TimerID> removed; // every id given to remove_timer, in order
	unsigned int now = 0; // ms
	bool refuse = false; // create_timer answers INVALID_TIMER_ID while set

	GUI::TimerID create_timer(const Method &p_callback, int p_interval_ms) override;
	void remove_timer(GUI::TimerID p_timer) override;
	// -1 for an id that is not running.
	int get_interval(GUI::TimerID p_timer) override;
	void change_timer_interval(GUI::TimerID p_timer, int p_interval_ms) override;
	unsigned int get_tick_ms() override;

	// A timer whose interval is below 1 ms fires once per advance.
	void advance(int p_ms);
	bool is_active(GUI::TimerID p_timer) const;
	int active_count() const;
};
