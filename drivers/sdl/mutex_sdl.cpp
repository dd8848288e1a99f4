/*
 * Each object owns one SDL mutex from construction to destruction; registering points Mutex's
 * creation hook at a function that makes such objects in the pool.
 */
#include "drivers/sdl/mutex_sdl.h"

#include <SDL.h>

#include "os/memory.h"

Mutex_SDL::Mutex_SDL() {
	mutex = SDL_CreateMutex();
}

Mutex_SDL::~Mutex_SDL() {
	if (mutex)
		SDL_DestroyMutex(mutex);
}

void Mutex_SDL::lock() {
	SDL_mutexP(mutex);
}

void Mutex_SDL::unlock() {
	SDL_mutexV(mutex);
}

bool Mutex_SDL::try_lock() {
	REPORT("SDL_mutex can't try_lock()!");
	return false;
}

Mutex *Mutex_SDL::create_func() {
	return pool_new(Mutex_SDL);
}

void Mutex_SDL::register_driver() {
	Mutex::create_func = create_func;
}
