// Test support: a Time whose sleeps wait at a gate the test opens. A worker
// that sleeps through Time (the resolver's) can then be held at a known
// point: the test waits until it sleeps, acts, and opens the gate. Once
// open, a sleep lasts one real millisecond, so the worker runs quickly.
// Every wait is bounded.
#pragma once

#include <condition_variable>
#include <mutex>

#include "os/time.h"

class GateTime : public Time {
	std::mutex mutex;
	std::condition_variable changed;
	bool open = false;
	int sleeps = 0; // calls of delay_usec so far

public:
	void delay_usec(unsigned int p_usec) override;
	Uint64 get_ticks_usec() override;

	void open_gate();
	// True once delay_usec has been entered at least p_count times
	// (false after p_timeout_msec).
	bool wait_for_sleeps(int p_count, int p_timeout_msec = 5000);
};
