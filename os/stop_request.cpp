#include "os/stop_request.h"

#include <atomic>

// Lock-free, so a signal handler may read and write them; the frame loop's
// thread reads them between its passes.
static std::atomic<int> frame_loops(0); // frame loops running, nested ones counted
static std::atomic<bool> quit_pending(false); // a quit request the frame loop has not taken
static std::atomic<bool> interrupting(false); // an interrupt asked for that has not come to pass
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
		"a signal handler may only touch lock-free atomics");

StopRequest::Action StopRequest::post() {
	if (interrupting.load())
		return ACTION_END_PROGRAM;
	// exchange: of two requests that race, one is the quit request.
	if (frame_loops.load() > 0 && !quit_pending.exchange(true))
		return ACTION_QUIT_REQUEST;
	interrupting.store(true);
	return ACTION_INTERRUPT_SCRIPT;
}

bool StopRequest::take() {
	return quit_pending.exchange(false);
}

void StopRequest::frame_loop_entered() {
	frame_loops.fetch_add(1);
}

void StopRequest::frame_loop_left() {
	frame_loops.fetch_sub(1);
}

void StopRequest::interrupt_done() {
	interrupting.store(false);
}

void StopRequest::reset() {
	frame_loops.store(0);
	quit_pending.store(false);
	interrupting.store(false);
}
