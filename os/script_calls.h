// Where a script error goes when it is raised outside any protected call of
// the engine. Most engine calls into scripts are protected: a Lua error ends
// that call, reported, and the engine goes on. The overrides of a script
// subclass's methods call Lua unprotected, so that a script calling such a
// method gets its error back as from any Lua function; but an override the
// frame loop reaches with no protected call of its own in between (a body's
// notify_contact during the physics step, say) would unwind the frame loop
// itself, its engine code and the main loop's finish included, up to the
// main script. Such an override calls protected instead, and its error ends
// the game in order, as an error in a main loop's hook does.
//
// The engine's protected calls into scripts and the frame loops are counted
// on each thread: an override asks whether the innermost frame loop of its
// thread began under as many protected calls as are running now.
#pragma once

class ScriptCalls {
public:
	// For the length of one protected call into a script.
	class Protected {
	public:
		Protected();
		~Protected();
		Protected(const Protected &) = delete;
		Protected &operator=(const Protected &) = delete;
	};
	// For the length of one frame loop (loops may nest).
	class FrameLoop {
		int outer;
		bool outer_ended;

	public:
		FrameLoop();
		~FrameLoop();
		FrameLoop(const FrameLoop &) = delete;
		FrameLoop &operator=(const FrameLoop &) = delete;
	};

	// True when a script error raised now, outside any protected call,
	// would unwind a frame loop of this thread.
	static bool would_unwind_frame_loop();
	// Such an error ended the innermost frame loop of this thread: the
	// loop runs no more script of its own until it returns, so that the
	// first error is the one reported. For the loop's length.
	static void end_frame_loop();
	static bool is_frame_loop_ended();
};
