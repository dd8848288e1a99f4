// Main_SDL's frame loop, with a recording renderer in the renderer hook.

#include <gtest/gtest.h>

#include "os/keyboard.h"
#include "os/time.h"
#include "tests/drivers/sdl/main_sdl_fixture.h"
#include "tests/drivers/sdl/sdl_events.h"
#include "tests/render/support/recording_renderer.h"
#include "tests/support/report_recorder.h"

#include <SDL.h>

namespace {

Renderer *make_recording_renderer() {
	return pool_new(RecordingRenderer);
}

// The search resumes one character after each match, so overlapping matches count too: "aa" is
// found twice in "aaa".
size_t count_of(const std::string &p_text, const std::string &p_what) {
	size_t count = 0;
	for (size_t at = p_text.find(p_what); at != std::string::npos; at = p_text.find(p_what, at + 1))
		count++;
	return count;
}

} // namespace

// Swaps real drawing for a log. renderer_hook() supplies the factory, and once the base SetUp() is
// done the renderer singleton is the recording one; loop and renderer then write to one list,
// which the tests compare with the expected calls.
class MainSDLLoopTest : public MainSDLTest {
protected:
	RecordingRenderer *renderer = nullptr;
	LoggingLoop loop;

	Renderer::CreateFunc renderer_hook() override { return make_recording_renderer; }

	void SetUp() override {
		MainSDLTest::SetUp();
		// A fatal failure or skip in the base SetUp() only returns from that function, so it has
		// to be checked here before the renderer is used.
		if (HasFatalFailure() || IsSkipped())
			return;
		renderer = dynamic_cast<RecordingRenderer *>(Renderer::get_singleton());
		ASSERT_NE(renderer, nullptr);
		// Anything logged during start-up is dropped, so that the expected lists can begin with
		// "init".
		renderer->calls.clear();
		// One log for the loop and the renderer: the order of both.
		loop.log = &renderer->calls;
	}
};

TEST_F(MainSDLLoopTest, EachPassIteratesThenDrawsAFrame) {
	// The iteration that ends the loop still gets its frame: with 2, both passes draw before
	// "finish".
	loop.quit_at = 2;
	main->set_main_loop(&loop);
	main->run();
	EXPECT_EQ(renderer->calls, (std::vector<std::string>{ "init",
										"iteration", "can_render()", "frame_begin()", "draw", "frame_end()",
										"iteration", "can_render()", "frame_begin()", "draw", "frame_end()",
										"finish" }));
}

TEST_F(MainSDLLoopTest, WhileTheRendererCannotDrawOnlyIterationRuns) {
	renderer->renders = false;
	loop.quit_at = 3;
	main->set_main_loop(&loop);
	main->run();
	EXPECT_EQ(renderer->calls, (std::vector<std::string>{ "init", "iteration", "can_render()", "iteration", "can_render()",
										"iteration", "can_render()", "finish" }));
}

TEST_F(MainSDLLoopTest, AQuitRequestIsPassedOnAndTheLoopDecidesWhenToEnd) {
	SDL_Event quit = {};
	quit.type = SDL_QUIT;
	// Queued before run(), so the first pass delivers it ahead of its iteration. The loop still
	// makes all three iterations, since the request alone does not end it.
	push(quit);
	renderer->renders = false;
	loop.quit_at = 3;
	main->set_main_loop(&loop);
	main->run();
	EXPECT_EQ(renderer->calls, (std::vector<std::string>{ "init", "request_quit", "iteration", "can_render()", "iteration",
										"can_render()", "iteration", "can_render()", "finish" }));
}

TEST_F(MainSDLLoopTest, RunWithoutAMainLoopReportsAndReturns) {
	ReportRecorder recorder;
	main->run();
	EXPECT_EQ(recorder.messages(), (std::vector<std::string>{ "Condition ' !main_loop ' failed." }));
	EXPECT_TRUE(renderer->calls.empty());
}

TEST_F(MainSDLLoopTest, RunWithoutAClockReportsAndReturns) {
	// The clock is the fixture's own; its pointer is cleared because it would dangle after the
	// delete.
	pool_delete(time);
	time = nullptr;
	ReportRecorder recorder;
	main->set_main_loop(&loop);
	main->run();
	EXPECT_EQ(recorder.messages(), (std::vector<std::string>{ "Condition ' !time ' failed." }));
	EXPECT_TRUE(renderer->calls.empty()); // not even init
}

TEST_F(MainSDLLoopTest, ALaterLoopIsOfferedToTheInstalledOne) {
	EXPECT_EQ(main->get_main_loop(), nullptr);
	LoggingLoop later;
	main->set_main_loop(&loop);
	main->set_main_loop(&later);
	EXPECT_EQ(main->get_main_loop(), &loop);
	EXPECT_EQ(loop.offered, std::vector<MainLoop *>{ &later });
	EXPECT_TRUE(later.offered.empty());
}

TEST_F(MainSDLLoopTest, KeysReachTheLoopAtOnceTranslated) {
	push(sdl_key(SDLK_ESCAPE, 0, 27));
	// The same key again with no other event in between, which is what makes the second one an
	// echo.
	push(sdl_key(SDLK_ESCAPE, 0, 27));
	main->set_main_loop(&loop);
	main->run();
	std::vector<InputEvent> keys = loop.keys();
	ASSERT_EQ(keys.size(), 2u);
	EXPECT_EQ(keys[0].key.scancode, KEY_ESCAPE);
	EXPECT_EQ(keys[0].key.unicode, 27);
	EXPECT_FALSE(keys[0].key.echo);
	EXPECT_TRUE(keys[1].key.echo); // the window remembers the last key
	// Handed over before the pass's iteration.
	EXPECT_EQ(renderer->calls[1], "event");
}

TEST_F(MainSDLLoopTest, TheMemoryKeyPrintsTwiceAndStillReachesTheLoop) {
	push(sdl_key(SDLK_m, KMOD_LSHIFT | KMOD_LCTRL));
	main->set_main_loop(&loop);
	testing::internal::CaptureStdout();
	main->run();
	std::string printed = testing::internal::GetCapturedStdout();
	EXPECT_EQ(count_of(printed, "printing all mem..\n"), 2u);
	std::vector<InputEvent> keys = loop.keys();
	ASSERT_EQ(keys.size(), 1u);
	EXPECT_EQ(keys[0].key.scancode, KEY_m);
	EXPECT_TRUE(keys[0].key.mod.shift);
	EXPECT_TRUE(keys[0].key.mod.control);
}

TEST_F(MainSDLLoopTest, ASecondMainWhileTheRendererLivesOpensNothingAndDrawsNothing) {
	// Kept to show that the 320x240 request below neither replaces nor resizes the 640 wide
	// window.
	SDL_Surface *window = SDL_GetVideoSurface();
	ReportRecorder recorder;
	Main *second = Main::create(VideoMode(320, 240));
	ASSERT_NE(second, nullptr);
	ASSERT_FALSE(recorder.messages().empty());
	EXPECT_EQ(recorder.messages().back(), "Condition ' Renderer::get_singleton() ' failed.");
	EXPECT_EQ(SDL_GetVideoSurface(), window);
	EXPECT_EQ(window->w, 640);
	// The new object takes over the Main singleton even though its start-up reported a failure;
	// the renderer singleton stays as it was.
	EXPECT_EQ(Main::get_singleton(), second);
	EXPECT_EQ(Renderer::get_singleton(), renderer);

	// Its frame loop iterates all the same, with nothing to draw on.
	loop.quit_at = 3;
	second->set_main_loop(&loop);
	second->run();
	// The loop shares this log with the first renderer, so a "can_render()" here would show that
	// the second object had asked it.
	EXPECT_EQ(renderer->calls, (std::vector<std::string>{ "init", "iteration", "iteration", "iteration", "finish" }));
	pool_delete(second);
	EXPECT_EQ(Renderer::get_singleton(), renderer);
}
