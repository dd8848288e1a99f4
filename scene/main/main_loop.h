// MainLoop: what the platform's frame loop drives. The frame loop hands it
// every input event and quit request as they come, calls init once, then per
// frame iteration with the seconds since the previous frame and, while the
// renderer can draw, draw; when iteration answers true the frame loop calls
// finish and ends.
//
// A Lua error in one of a script loop's hooks (reported with its traceback
// where the hook was called) ends the game in order: the loop is marked
// ended by a script error, the frame loop calls none of its hooks but finish
// from then on and returns, and the program ends with status 1.
//
// The virtual operations keep this order: scripts derive from the class.
#pragma once

#include "os/input_event.h"

class MainLoop {
	bool ended_by_script_error = false;
	static inline bool any_ended_by_script_error = false;

public:
	// Called by a script loop's hook whose Lua error has been reported.
	// For good: the loop stays ended.
	void end_by_script_error() {
		ended_by_script_error = true;
		any_ended_by_script_error = true;
	}
	bool is_ended_by_script_error() const { return ended_by_script_error; }
	// Whether a script error ended any main loop of the process.
	static bool was_any_ended_by_script_error() { return any_ended_by_script_error; }

	virtual void event(const InputEvent &p_event) = 0;
	virtual void request_quit() = 0;
	virtual void init() = 0;
	// True ends the frame loop.
	virtual bool iteration(float p_time) = 0;
	virtual void draw() = 0;
	virtual void finish() = 0;
	// Another main loop was offered while this one is installed; the frame
	// loop keeps this one. Ignored unless a loop wants to know.
	virtual void set_main_loop(MainLoop *p_main_loop) {}
	virtual ~MainLoop() {}
};
