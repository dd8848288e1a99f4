// Semaphore over an SDL semaphore, starting at 0. SDL's -1 becomes
// ERR_CANT_AQUIRE_RESOURCE and its "timed out" ERR_TIMEOUT.
#pragma once

#include "os/semaphore.h"

struct SDL_semaphore;

class Semaphore_SDL : public Semaphore {
	SDL_semaphore *semaphore;

public:
	static Semaphore *create_func();
	static void register_driver();

	Error wait() override;
	Error try_wait() override;
	Error wait_with_timeout(int p_msec) override;
	Error post() override;
	int get() override;

	Semaphore_SDL();
	~Semaphore_SDL() override;
};
