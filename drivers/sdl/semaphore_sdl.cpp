/*
 * Counts through an SDL semaphore and turns SDL's integer results into Error values, so callers
 * see the same codes from each kind of wait.
 */
#include "drivers/sdl/semaphore_sdl.h"

#include <SDL.h>
#include <cerrno>

#include "os/memory.h"

Semaphore_SDL::Semaphore_SDL() {
	semaphore = SDL_CreateSemaphore(0);
}

Semaphore_SDL::~Semaphore_SDL() {
	if (semaphore)
		SDL_DestroySemaphore(semaphore);
}

// SDL_SemTryWait answers SDL_MUTEX_TIMEDOUT when the count is 0, so a try_wait that would have had
// to block returns ERR_TIMEOUT.
static Error wait_result(int p_sdl_result) {
	if (p_sdl_result == -1)
		return ERR_CANT_AQUIRE_RESOURCE;
	if (p_sdl_result == SDL_MUTEX_TIMEDOUT)
		return ERR_TIMEOUT;
	return OK;
}

Error Semaphore_SDL::wait() {
	return SDL_SemWait(semaphore) == -1 ? ERR_CANT_AQUIRE_RESOURCE : OK;
}

Error Semaphore_SDL::try_wait() {
	return wait_result(SDL_SemTryWait(semaphore));
}

Error Semaphore_SDL::wait_with_timeout(int p_msec) {
	// A successful call need not clear errno, so an old ETIMEDOUT left here could make a real
	// failure look like a timeout.
	errno = 0;
	int result = SDL_SemWaitTimeout(semaphore, Uint32(p_msec));
	// This platform's SDL 1.2 answers a timeout with -1 and ETIMEDOUT instead
	// of SDL_MUTEX_TIMEDOUT; a timeout is still a timeout to our callers.
	if (result == -1 && errno == ETIMEDOUT)
		return ERR_TIMEOUT;
	return wait_result(result);
}

Error Semaphore_SDL::post() {
	return SDL_SemPost(semaphore) != 0 ? ERR_CANT_AQUIRE_RESOURCE : OK;
}

int Semaphore_SDL::get() {
	return int(SDL_SemValue(semaphore));
}

Semaphore *Semaphore_SDL::create_func() {
	return pool_new(Semaphore_SDL);
}

void Semaphore_SDL::register_driver() {
	Semaphore::create_func = create_func;
}
