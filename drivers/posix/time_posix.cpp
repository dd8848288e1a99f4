/*
 * Ticks are the monotonic clock's reading less the one taken at construction, so setting the
 * system date never moves them.
 */
#include "drivers/posix/time_posix.h"

#include <cerrno>
#include <ctime>

Uint64 TimePosix::monotonic_usec() {
	struct timespec ts;
	clock_gettime(CLOCK_MONOTONIC, &ts);
	return Uint64(ts.tv_sec) * 1000000u + Uint64(ts.tv_nsec) / 1000u;
}

TimePosix::TimePosix() {
	start = monotonic_usec();
}

Uint64 TimePosix::get_ticks_usec() {
	return monotonic_usec() - start;
}

void TimePosix::delay_usec(unsigned int p_usec) {
	unsigned int msec = p_usec < 1000 ? 1 : p_usec / 1000;
	// nanosleep refuses a tv_nsec of a full second or more, hence the split: 2500 ms becomes 2 s
	// and 500000000 ns.
	struct timespec rest = { time_t(msec / 1000), long(msec % 1000) * 1000000L };
	// A signal may cut the sleep short: sleep the remainder.
	while (nanosleep(&rest, &rest) == -1 && errno == EINTR) {
	}
}
