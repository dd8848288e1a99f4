#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "os/stop_request.h"

// What each request from outside asks for, as the requests come in the
// order a user makes them: a step is "enter" or "leave" (a frame loop),
// "take" (the frame loop's pass; what it took is shown as "took" or
// "none"), "done" (the interrupt came to pass) or "post" (a request; what
// it asks is shown as "quit", "interrupt" or "end").
static std::vector<std::string> play(const std::vector<std::string> &p_steps) {
	StopRequest::reset();
	std::vector<std::string> seen;
	for (const std::string &step : p_steps) {
		if (step == "enter")
			StopRequest::frame_loop_entered();
		else if (step == "leave")
			StopRequest::frame_loop_left();
		else if (step == "done")
			StopRequest::interrupt_done();
		else if (step == "take")
			seen.push_back(StopRequest::take() ? "took" : "none");
		else if (step == "post") {
			switch (StopRequest::post()) {
				case StopRequest::ACTION_QUIT_REQUEST:
					seen.push_back("quit");
					break;
				case StopRequest::ACTION_INTERRUPT_SCRIPT:
					seen.push_back("interrupt");
					break;
				case StopRequest::ACTION_END_PROGRAM:
					seen.push_back("end");
					break;
			}
		} else
			ADD_FAILURE() << "no step " << step;
	}
	StopRequest::reset();
	return seen;
}

TEST(StopRequest, AQuitRequestFirstThenAnInterruptThenTheEnd) {
	struct Case {
		const char *name;
		std::vector<std::string> steps;
		std::vector<std::string> seen;
	};
	const Case cases[] = {
		{ "a frame loop takes the request", { "enter", "post", "take", "take" }, { "quit", "took", "none" } },
		{ "each request taken is a quit request again", { "enter", "post", "take", "post", "take" }, { "quit", "took", "quit", "took" } },
		{ "a second request before the loop took the first interrupts", { "enter", "post", "post" }, { "quit", "interrupt" } },
		{ "the interrupt leaves the quit request for the loop", { "enter", "post", "post", "done", "take" }, { "quit", "interrupt", "took" } },
		{ "one more before the interrupt came to pass ends the program", { "enter", "post", "post", "post" }, { "quit", "interrupt", "end" } },
		{ "after the interrupt the next request asks again", { "enter", "post", "post", "done", "take", "post" },
				{ "quit", "interrupt", "took", "quit" } },
		{ "without a frame loop the first request interrupts", { "post" }, { "interrupt" } },
		{ "without a frame loop a second one ends the program", { "post", "post" }, { "interrupt", "end" } },
		{ "a loop that ended no longer takes requests", { "enter", "leave", "post" }, { "interrupt" } },
		{ "nested loops count as running until the outer one ends", { "enter", "enter", "leave", "post", "take" }, { "quit", "took" } },
	};
	for (const Case &c : cases)
		EXPECT_EQ(play(c.steps), c.seen) << c.name;
}
