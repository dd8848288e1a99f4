// Mutex over an SDL mutex. SDL's mutexes are recursive on this platform, so
// the holder may lock again: IAPI_Persist relies on that.
#pragma once

#include "os/mutex.h"

struct SDL_mutex;

class Mutex_SDL : public Mutex {
	SDL_mutex *mutex;

public:
	static Mutex *create_func();
	// Installs only this driver's hook.
	static void register_driver();

	void lock() override;
	void unlock() override;
	// SDL 1.2 has no try-lock: always refuses, with a report.
	bool try_lock() override;

	Mutex_SDL();
	~Mutex_SDL() override;
};
