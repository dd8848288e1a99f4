/*
 * Brings one window driver up and down around a test and records what its frame loop calls. SetUp
 * checks the display, then makes the clock, registers the driver and fills the renderer hook
 * before Main::create runs. TearDown goes the other way: main goes first, then both hooks are
 * cleared and the clock is deleted. The loop's overrides append to one log, which keeps their
 * calls in order.
 */
#include "tests/drivers/sdl/main_sdl_fixture.h"

#include <cstdlib>

#include "drivers/posix/time_posix.h"
#include "tests/render/support/gl_window.h"

#include <SDL.h>

void LoggingLoop::event(const InputEvent &p_event) {
	events.push_back(p_event);
	log->push_back("event");
}

void LoggingLoop::request_quit() {
	log->push_back("request_quit");
}

void LoggingLoop::init() {
	log->push_back("init");
}

bool LoggingLoop::iteration(float p_time) {
	iterations++;
	log->push_back("iteration");
	return iterations >= quit_at || iterations >= 1000;
}

void LoggingLoop::draw() {
	log->push_back("draw");
}

void LoggingLoop::finish() {
	log->push_back("finish");
}

void LoggingLoop::set_main_loop(MainLoop *p_main_loop) {
	offered.push_back(p_main_loop);
}

std::vector<InputEvent> LoggingLoop::keys() const {
	std::vector<InputEvent> found;
	for (const InputEvent &e : events) {
		if (e.type == InputEvent::KEY)
			found.push_back(e);
	}
	return found;
}

void MainSDLTest::SetUp() {
	ResourceTest::SetUp();
	std::string error;
	if (!GLWindow::connect(&error)) {
		if (getenv("CI"))
			FAIL() << "no display: " << error;
		GTEST_SKIP() << "no display: " << error;
	}
	time = pool_new(TimePosix);
	Main_SDL::register_driver();
	Renderer::create_func = renderer_hook();
	main = Main::create();
	ASSERT_NE(main, nullptr);
	// Whatever the window sent while it opened is not the test's.
	SDL_Event stale;
	while (SDL_PollEvent(&stale)) {
	}
}

void MainSDLTest::TearDown() {
	// Still null when SetUp ended early, as without a display: gtest runs TearDown even then.
	if (main)
		pool_delete(main);
	Main::create_func = nullptr;
	Renderer::create_func = nullptr;
	if (time)
		pool_delete(time);
	ResourceTest::TearDown();
}

void MainSDLTest::push(SDL_Event p_event) {
	ASSERT_EQ(SDL_PushEvent(&p_event), 0) << SDL_GetError();
}
