// MainLoop: what the platform's frame loop drives. The frame loop hands it
// every input event and quit request as they come, calls init once, then per
// frame iteration with the seconds since the previous frame and, while the
// renderer can draw, draw; when iteration answers true the frame loop calls
// finish and ends.
//
// The virtual operations keep this order: scripts derive from the class.
#pragma once

#include "os/input_event.h"

class MainLoop {
public:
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
