// A main loop written in Lua, run by Main_SDL as the main script runs it:
// Main:get_singleton():set_main_loop(loop) and run(), inside a protected call.

#include <gtest/gtest.h>

#include "drivers/opengl/renderer_gl14.h"
#include "lua/bindings/script_interface.h"
#include "lua/lua_manager.h"
#include "lua/lua_signal_handler.h"
#include "lua/script_api.h"
#include "os/keyboard.h"
#include "physics/broad_phase_basic.h"
#include "scene/main/scene_main_loop.h"
#include "tests/drivers/sdl/main_sdl_fixture.h"
#include "tests/drivers/sdl/sdl_events.h"
#include "tests/support/report_recorder.h"
#include "types/performance_metrics.h"

#include <SDL.h>
#include <lua.hpp>

class MainSDLScriptTest : public MainSDLTest {
protected:
	LuaManager *manager = nullptr;
	lua_State *L = nullptr;

	Renderer::CreateFunc renderer_hook() override {
		Renderer_GL14::register_driver();
		return Renderer::create_func;
	}

	void SetUp() override {
		MainSDLTest::SetUp();
		if (HasFatalFailure() || IsSkipped())
			return;
		BroadPhaseBasic::register_driver();
		register_script_api_func = register_script_api;
		manager = new LuaManager;
		L = manager->get_lua_state();
		ASSERT_NE(L, nullptr);
	}
	void TearDown() override {
		if (SceneMainLoop::get_singleton())
			pool_delete(SceneMainLoop::get_singleton());
		if (L)
			lua_close(L);
		delete manager;
		register_script_api_func = nullptr;
		LuaSignalHandler::create_func = nullptr; // the registration installed its own
		BroadPhase::create_func = nullptr;
		PerformanceMetrics::reset_for_tests();
		MainSDLTest::TearDown();
	}

	// Runs p_code protected, as the main script runs; true when it ran
	// without an error.
	bool run(const char *p_code) {
		if (luaL_loadstring(L, p_code) != 0) {
			ADD_FAILURE() << lua_tostring(L, -1);
			lua_pop(L, 1);
			return false;
		}
		return lua_dbcall(L, 0, 0) == 0;
	}
	std::string global_text(const char *p_name) {
		lua_getglobal(L, p_name);
		std::string text = lua_isstring(L, -1) ? lua_tostring(L, -1) : (lua_isnil(L, -1) ? "nil" : lua_typename(L, lua_type(L, -1)));
		lua_pop(L, 1);
		return text;
	}
};

TEST_F(MainSDLScriptTest, ALuaMainLoopRunsUntilItsIterationEndsIt) {
	push(sdl_key(SDLK_q));

	ASSERT_TRUE(run("class('WindowLoop', Lua__SceneMainLoop)\n"
					"iterations, finished, keys = 0, 0, ''\n"
					"function WindowLoop:event_user(e)\n"
					"	if e.type == InputEvent.KEY then keys = keys .. e.key.scancode .. ';' end\n"
					"end\n"
					"function WindowLoop:iteration_user(t)\n"
					"	iterations = iterations + 1\n"
					"	return iterations == 3\n"
					"end\n"
					"function WindowLoop:finish_user() finished = finished + 1 end\n"
					"loop = WindowLoop:new()\n"
					"main = Main:get_singleton()\n"
					"main:set_window_title('quindle')\n"
					"main:set_main_loop(loop)\n"
					"main:run()\n"
					"platform = main:get_platform_name()\n"));
	EXPECT_EQ(global_text("iterations"), "3");
	EXPECT_EQ(global_text("finished"), "1");
	EXPECT_EQ(global_text("keys"), std::to_string(KEY_q) + ";");
	EXPECT_EQ(global_text("platform"), "SDL+OpenGL");
}

TEST_F(MainSDLScriptTest, AnErrorInAHookEndsTheScriptNotTheProgram) {
	// The hooks are called unprotected: the error unwinds through the
	// frame loop to the main script's own protected call.
	testing::internal::CaptureStdout();
	bool ran = run("class('BadLoop', Lua__SceneMainLoop)\n"
				   "function BadLoop:iteration_user(t) error('bad hook') end\n"
				   "loop = BadLoop:new()\n"
				   "Main:get_singleton():set_main_loop(loop)\n"
				   "Main:get_singleton():run()\n"
				   "after = true\n");
	std::string printed = testing::internal::GetCapturedStdout();
	EXPECT_FALSE(ran);
	EXPECT_NE(printed.find("bad hook"), std::string::npos) << printed;
	EXPECT_EQ(global_text("after"), "nil");
}

// A hook of the running loop deletes the loop: the frame loop calls it
// again on the way out of the hook and every pass after, so the delete is
// refused with a report, and the loop runs on until its own iteration ends
// it, finish and all. The same for a Lua__MainLoop written from scratch.
TEST_F(MainSDLScriptTest, TheRunningLoopIsNotDeletedByItsOwnHooks) {
	ReportRecorder recorder;
	ASSERT_TRUE(run("class('SelfDeletingLoop', Lua__SceneMainLoop)\n"
					"iterations, finished, drawn = 0, 0, 0\n"
					"function SelfDeletingLoop:iteration_user(t)\n"
					"	iterations = iterations + 1\n"
					"	self:delete()\n"
					"	return iterations == 3\n"
					"end\n"
					"function SelfDeletingLoop:draw_user() drawn = drawn + 1 self:delete() end\n"
					"function SelfDeletingLoop:finish_user() finished = finished + 1 self:delete() end\n"
					"loop = SelfDeletingLoop:new()\n"
					"main = Main:get_singleton()\n"
					"main:set_main_loop(loop)\n"
					"main:run()\n"
					"flags = loop:get_process_flags()\n"
					"deletes = iterations + drawn + finished\n"));
	EXPECT_EQ(global_text("iterations"), "3");
	// Every pass draws, whether a step was due or not.
	EXPECT_NE(global_text("drawn"), "0");
	EXPECT_EQ(global_text("finished"), "1");
	EXPECT_EQ(global_text("flags"), "0");
	EXPECT_EQ(std::to_string(recorder.count()), global_text("deletes")) << ::testing::PrintToString(recorder.messages());
	EXPECT_TRUE(recorder.has("delete of the main loop that the main object runs: the loop stays"));
}

// A hook deletes the main object whose frame loop runs it (a script's way
// to quit, say): the frame loop goes on with the object once the hook
// returns, so the delete is refused with a report, wherever it comes from,
// and the loop runs until its iteration ends it.
TEST_F(MainSDLScriptTest, TheRunningMainObjectIsNotDeletedByTheLoopsHooks) {
	ReportRecorder recorder;
	ASSERT_TRUE(run("class('QuittingLoop', Lua__SceneMainLoop)\n"
					"iterations, drawn, finished = 0, 0, 0\n"
					"function QuittingLoop:iteration_user(t)\n"
					"	iterations = iterations + 1\n"
					"	Main:get_singleton():delete()\n"
					"	return iterations == 2\n"
					"end\n"
					"function QuittingLoop:draw_user() drawn = drawn + 1 Main:get_singleton():delete() end\n"
					"function QuittingLoop:finish_user() finished = finished + 1 Main:get_singleton():delete() end\n"
					"loop = QuittingLoop:new()\n"
					"main = Main:get_singleton()\n"
					"main:set_main_loop(loop)\n"
					"main:run()\n"
					"platform = main:get_platform_name()\n"
					"deletes = iterations + drawn + finished\n"));
	EXPECT_EQ(global_text("iterations"), "2");
	EXPECT_NE(global_text("drawn"), "0");
	EXPECT_EQ(global_text("finished"), "1");
	EXPECT_EQ(global_text("platform"), "SDL+OpenGL");
	EXPECT_EQ(Main::get_singleton(), main);
	EXPECT_EQ(std::to_string(recorder.count()), global_text("deletes")) << ::testing::PrintToString(recorder.messages());
	EXPECT_TRUE(recorder.has("delete of the main object in the middle of its frame loop: the main object stays"));
}
