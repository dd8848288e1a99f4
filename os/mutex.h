// A lock made through its creator hook; code asks Mutex::create and never
// names a driver. The engine's drivers are re-entrant: the thread that holds
// a mutex may lock it again (and unlocks it as often).
#pragma once

#include "types/typedefs.h"

class Mutex {
public:
	typedef Mutex *(*CreateFunc)();
	// Filled by start-up with the chosen driver's function; null until then.
	static CreateFunc create_func;

	// A new mutex from the static pool (freed with pool_delete), or null
	// with a report when no driver is installed.
	static Mutex *create();

	virtual void lock() = 0;
	virtual void unlock() = 0;
	virtual bool try_lock() = 0;
	virtual ~Mutex() {}
};
