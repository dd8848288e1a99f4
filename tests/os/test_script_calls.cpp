// Whether a script error raised unprotected would unwind a frame loop: only
// while a frame loop runs with no protected call begun inside it, nested
// loops and calls included.

#include <gtest/gtest.h>

#include "os/script_calls.h"

#include <optional>
#include <thread>

TEST(ScriptCalls, AnErrorWouldUnwindAFrameLoopOnlyWithNoProtectedCallInsideIt) {
	EXPECT_FALSE(ScriptCalls::would_unwind_frame_loop()) << "no frame loop";
	{
		ScriptCalls::Protected main_script;
		EXPECT_FALSE(ScriptCalls::would_unwind_frame_loop()) << "the main script, before its frame loop";
		{
			ScriptCalls::FrameLoop loop;
			EXPECT_TRUE(ScriptCalls::would_unwind_frame_loop()) << "the frame loop's own code";
			{
				ScriptCalls::Protected hook;
				EXPECT_FALSE(ScriptCalls::would_unwind_frame_loop()) << "inside a hook or a handler";
				{
					ScriptCalls::FrameLoop inner;
					EXPECT_TRUE(ScriptCalls::would_unwind_frame_loop()) << "a frame loop run from a hook";
				}
				EXPECT_FALSE(ScriptCalls::would_unwind_frame_loop()) << "back in the hook";
			}
			EXPECT_TRUE(ScriptCalls::would_unwind_frame_loop()) << "back in the frame loop";
		}
		EXPECT_FALSE(ScriptCalls::would_unwind_frame_loop()) << "after the frame loop";
	}
	// Each thread counts its own: a frame loop here says nothing of another
	// thread's calls.
	ScriptCalls::FrameLoop loop;
	std::optional<bool> elsewhere;
	std::thread([&] { elsewhere = ScriptCalls::would_unwind_frame_loop(); }).join();
	EXPECT_EQ(elsewhere, false);
	EXPECT_TRUE(ScriptCalls::would_unwind_frame_loop());
}
