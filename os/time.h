// The engine's microsecond clock and sleep. One singleton, made at start-up;
// the frame loop, the GUI timer bridge, the performance metrics and the
// resolver's worker read the clock through it.
#pragma once

#include "types/typedefs.h"

class Time {
	static Time *singleton;

public:
	// The last Time constructed; null before start-up makes one.
	static Time *get_singleton();

	virtual void delay_usec(unsigned int p_usec) = 0;
	// Microseconds since the service was created; never decreases.
	virtual Uint64 get_ticks_usec() = 0;

	Time();
	virtual ~Time();
};
