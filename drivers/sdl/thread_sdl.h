// Thread over an SDL thread. The object owns a copy of the body; the SDL
// thread runs it once and ends. Deleting the object clears the body but
// neither waits for nor stops the thread: wait first.
#pragma once

#include "os/thread.h"

struct SDL_Thread;

class Thread_SDL : public Thread {
	SDL_Thread *thread = nullptr;
	Method body;

	static int thread_entry(void *p_self);

public:
	static Thread *create_func(const Method &p_body, Settings p_settings);
	static ID get_thread_ID_func();
	// Refuses (with a report) a Thread that is not a Thread_SDL.
	static void wait_to_finish_func(Thread *p_thread);
	// Installs only this driver's three hooks.
	static void register_driver();

	~Thread_SDL() override;
};
