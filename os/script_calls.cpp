#include "os/script_calls.h"

// Per thread: a frame loop and the calls it makes run on one thread, and
// another thread's count says nothing about this one's stack.
static thread_local int protected_calls = 0;
// protected_calls when the innermost frame loop began; -1 with none running.
static thread_local int frame_loop_base = -1;
// Whether a script error ended the innermost frame loop.
static thread_local bool frame_loop_ended = false;

ScriptCalls::Protected::Protected() {
	protected_calls++;
}

ScriptCalls::Protected::~Protected() {
	protected_calls--;
}

ScriptCalls::FrameLoop::FrameLoop() :
		outer(frame_loop_base), outer_ended(frame_loop_ended) {
	frame_loop_base = protected_calls;
	frame_loop_ended = false;
}

ScriptCalls::FrameLoop::~FrameLoop() {
	frame_loop_base = outer;
	frame_loop_ended = outer_ended;
}

bool ScriptCalls::would_unwind_frame_loop() {
	return frame_loop_base >= 0 && protected_calls == frame_loop_base;
}

void ScriptCalls::end_frame_loop() {
	if (frame_loop_base >= 0)
		frame_loop_ended = true;
}

bool ScriptCalls::is_frame_loop_ended() {
	return frame_loop_base >= 0 && frame_loop_ended;
}
