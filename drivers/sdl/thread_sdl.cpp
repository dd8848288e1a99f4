/*
 * Runs a Method on an SDL thread: create_func starts it, thread_entry calls the body there, and
 * wait_to_finish_func joins it.
 */
#include "drivers/sdl/thread_sdl.h"

#include <SDL.h>
#include <SDL_thread.h>

#include "os/memory.h"

int Thread_SDL::thread_entry(void *p_self) {
	Thread_SDL *self = static_cast<Thread_SDL *>(p_self);
	// A plain body calls its member, a bound one its adapter; an empty body
	// does nothing.
	self->body.call();
	return 0;
}

Thread *Thread_SDL::create_func(const Method &p_body, Settings p_settings) {
	Thread_SDL *t = pool_new(Thread_SDL);
	if (!t)
		return nullptr;
	// Stored before the thread starts, because thread_entry may run at once and reads it.
	t->body = p_body;
	t->thread = SDL_CreateThread(thread_entry, t);
	return t;
}

Thread::ID Thread_SDL::get_thread_ID_func() {
	return ID(SDL_ThreadID());
}

void Thread_SDL::wait_to_finish_func(Thread *p_thread) {
	Thread_SDL *t = dynamic_cast<Thread_SDL *>(p_thread);
	FAIL_IF(!t);
	if (t->thread) {
		SDL_WaitThread(t->thread, nullptr);
		// SDL_WaitThread has released the handle, so clearing it lets a second wait return without
		// touching it.
		t->thread = nullptr;
	}
}

void Thread_SDL::register_driver() {
	Thread::create_func = create_func;
	Thread::get_thread_ID_func = get_thread_ID_func;
	Thread::wait_to_finish_func = wait_to_finish_func;
}

Thread_SDL::~Thread_SDL() {
	body.clear();
}
