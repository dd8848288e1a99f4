// A counting semaphore made through its creator hook; a new one counts 0.
#pragma once

#include "types/typedefs.h"

class Semaphore {
public:
	typedef Semaphore *(*CreateFunc)();
	static CreateFunc create_func;

	// A new semaphore from the static pool, or null with a report when no
	// driver is installed.
	static Semaphore *create();

	// Blocks until the count is above 0, then takes one.
	virtual Error wait() = 0;
	// Takes one if the count is above 0, else ERR_TIMEOUT at once.
	virtual Error try_wait() = 0;
	virtual Error wait_with_timeout(int p_msec) = 0;
	virtual Error post() = 0;
	virtual int get() = 0;
	virtual ~Semaphore() {}
};
