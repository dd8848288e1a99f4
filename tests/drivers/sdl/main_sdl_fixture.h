// Test support for the window driver: MainSDLTest makes one Main_SDL per
// test through Main's creator hook, as a script does, over the suite's Xvfb
// (without a display it fails when CI is set and is skipped otherwise), with
// the renderer the test program puts in the renderer hook, a clock, the
// pools and an object registry. LoggingLoop is a main loop that logs what
// the frame loop calls.
//
// Programs with these tests hold the CTest resource lock "x11" (see
// tests/drivers/sdl/CMakeLists.txt).
#pragma once

#include <string>
#include <vector>

#include "drivers/sdl/main_sdl.h"
#include "render/renderer.h"
#include "scene/main/main_loop.h"
#include "tests/render/support/resource_fixture.h"

class Time;
union SDL_Event;

// Logs "init", "event", "request_quit", "iteration", "draw" and "finish"
// into *log (its own `own_log` unless pointed elsewhere, e.g. at a
// recording renderer's calls, to see both in one order). iteration answers
// true on its quit_at-th call, and always from the 1000th on, so a frame
// loop under test never runs away.
class LoggingLoop : public MainLoop {
public:
	std::vector<std::string> own_log;
	std::vector<std::string> *log = &own_log;
	std::vector<InputEvent> events; // what event got
	std::vector<MainLoop *> offered; // what set_main_loop got
	int quit_at = 1;
	int iterations = 0;

	void event(const InputEvent &p_event) override;
	void request_quit() override;
	void init() override;
	bool iteration(float p_time) override;
	void draw() override;
	void finish() override;
	void set_main_loop(MainLoop *p_main_loop) override;

	// The key records among `events` (the window may send others).
	std::vector<InputEvent> keys() const;
};

class MainSDLTest : public ResourceTest {
protected:
	Main *main = nullptr; // the one Main_SDL of the test
	Time *time = nullptr;

	// The creator to put in the renderer hook.
	virtual Renderer::CreateFunc renderer_hook() = 0;

	void SetUp() override;
	void TearDown() override;

	// Queues p_event in SDL's queue, for the frame loop to find.
	static void push(SDL_Event p_event);
};
