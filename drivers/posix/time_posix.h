// Time over the monotonic clock, in microseconds since construction.
#pragma once

#include "os/time.h"

class TimePosix : public Time {
	Uint64 start = 0; // monotonic microseconds at construction

	static Uint64 monotonic_usec();

public:
	// Sleeps usec / 1000 milliseconds, and 1 ms for anything shorter.
	void delay_usec(unsigned int p_usec) override;
	Uint64 get_ticks_usec() override;

	TimePosix();
};
