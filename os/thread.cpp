/*
 * Forwards each static call to its driver hook, each checked for null separately.
 */
#include "os/thread.h"

Thread::CreateFunc Thread::create_func = nullptr;
Thread::GetThreadIDFunc Thread::get_thread_ID_func = nullptr;
Thread::WaitToFinishFunc Thread::wait_to_finish_func = nullptr;

Thread *Thread::create(const Method &p_body, Settings p_settings) {
	if (!create_func)
		return nullptr;
	return create_func(p_body, p_settings);
}

Thread::ID Thread::get_thread_ID() {
	// Every thread gets this same 0, so ids distinguish threads only once the hook is set.
	if (!get_thread_ID_func)
		return 0;
	return get_thread_ID_func();
}

void Thread::wait_to_finish(Thread *p_thread) {
	if (wait_to_finish_func)
		wait_to_finish_func(p_thread);
}
