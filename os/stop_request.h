// Requests to stop the game that come from outside it: Ctrl+C in the
// terminal (SIGINT) and SIGTERM, which start-up turns into calls of post().
//
// The first request is a quit request, which the frame loop hands the main
// loop at its next pass, as it hands on the window's close button: the game
// answers it as it answers that one. A script that never gives the frame
// loop back (a loop that does not end) would never see it, so a request that
// comes while the one before is still untaken, or while no frame loop runs
// at all, interrupts the script instead: its next Lua instruction raises an
// error, which ends the game in order (the main loop's finish runs, so a game
// that saves there keeps its save). One request more while that interrupt
// has not come to pass (the program is stuck outside Lua) ends the program
// as the signal does by default.
//
// post() runs in a signal handler: it and everything it reads are lock-free
// atomics, nothing more. The rest runs on the main thread.
#pragma once

class StopRequest {
public:
	// What a request that has just come asks of its receiver.
	enum Action {
		ACTION_QUIT_REQUEST, // nothing now: the frame loop takes it
		ACTION_INTERRUPT_SCRIPT, // stop the script at its next Lua instruction
		ACTION_END_PROGRAM, // the signal's default action
	};

	// A request has come. Safe in a signal handler.
	static Action post();
	// The frame loop, once a pass: true, once, for a quit request not yet
	// taken.
	static bool take();
	// A frame loop begins or ends (loops may nest).
	static void frame_loop_entered();
	static void frame_loop_left();
	// The script's interrupt came to pass: the next request is a quit
	// request again.
	static void interrupt_done();
	// Nothing pending, nothing interrupted, no frame loop: as at start.
	static void reset();
};
