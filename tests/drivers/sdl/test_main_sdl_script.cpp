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

#include <string>

class MainSDLScriptTest : public MainSDLTest {
public:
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
	// The same for a script named p_name in Lua's messages, as a file is.
	bool run_file(const std::string &p_code, const std::string &p_name) {
		if (luaL_loadbuffer(L, p_code.data(), p_code.size(), ("@" + p_name).c_str()) != 0) {
			ADD_FAILURE() << lua_tostring(L, -1);
			lua_pop(L, 1);
			return false;
		}
		return lua_dbcall(L, 0, 0) == 0;
	}
	// The value of the Lua expression p_expression as text ("" when it fails).
	std::string eval_text(const std::string &p_expression) {
		std::string code = "return tostring(" + p_expression + ")";
		if (luaL_loadstring(L, code.c_str()) != 0 || lua_dbcall(L, 0, 1) != 0) {
			lua_settop(L, 0);
			return "";
		}
		std::string text = lua_tostring(L, -1);
		lua_settop(L, 0);
		return text;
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

// How many times p_text occurs in p_out.
static int occurrences(const std::string &p_out, const std::string &p_text) {
	int count = 0;
	for (size_t at = p_out.find(p_text); at != std::string::npos; at = p_out.find(p_text, at + 1))
		count++;
	return count;
}

// The hooks called, in order, as a Lua loop logs them (joined by spaces;
// "!" marks the one that raised).
static std::string hook_log(MainSDLScriptTest &p_test) {
	return p_test.eval_text("table.concat(log, ' ')");
}

// A Lua error in a hook of the loop (a typo in per-frame code) is reported
// once, with its traceback naming the script's line, and ends the game in
// order: no other hook runs after it but finish_user, main:run() returns,
// the script goes on after it, and the loop is marked as ended by the
// error, which makes the program's exit status 1. Each case fails its hook
// at the hook's first call; the log keeps the first call of each hook.
// Which hooks come before the failing one depends on the clock (the first
// frames only draw until a step is due, unless the start took a step's
// time): only init_user is sure to be first.
class MainLoopHookErrorTest : public MainSDLScriptTest, public ::testing::WithParamInterface<const char *> {};

TEST_P(MainLoopHookErrorTest, EndsTheGameInOrder) {
	const std::string hook = GetParam();
	if (hook == "request_quit_user") {
		SDL_Event quit = {};
		quit.type = SDL_QUIT;
		push(quit);
	} else {
		push(sdl_key(SDLK_q));
	}
	std::string code = "failing = '" + hook + "'\n" +
			"log, called = {}, {}\n"
			"class('BadLoop', Lua__SceneMainLoop)\n"
			"local function hook(name)\n"
			"	if name == failing then table.insert(log, name .. '!') local missing = nil; missing.x = 1 end\n" // line 5
			"	if not called[name] then table.insert(log, name) called[name] = true end\n"
			"end\n"
			"function BadLoop:init_user() hook('init_user') end\n"
			"function BadLoop:event_user(e) if e.type == InputEvent.KEY then hook('event_user') end end\n"
			"function BadLoop:request_quit_user() hook('request_quit_user') end\n"
			"function BadLoop:iteration_user(t) hook('iteration_user') return failing == 'finish_user' end\n"
			"function BadLoop:draw_user() hook('draw_user') end\n"
			"function BadLoop:finish_user() hook('finish_user') end\n"
			"loop = BadLoop:new()\n"
			"Main:get_singleton():set_main_loop(loop)\n"
			"Main:get_singleton():run()\n"
			"table.insert(log, 'after')\n";
	testing::internal::CaptureStdout();
	bool ran = run_file(code, "game.lua");
	std::string printed = testing::internal::GetCapturedStdout();
	EXPECT_TRUE(ran) << printed;
	// The log up to the failing hook, and what ran after it.
	const std::string log = hook_log(*this);
	const std::string failed = hook + "!";
	const size_t at = log.find(failed);
	ASSERT_NE(at, std::string::npos) << log << "\n" << printed;
	const std::string before = log.substr(0, at);
	const std::string after = log.substr(at + failed.size());
	if (hook == "init_user") {
		EXPECT_EQ(before, "") << log;
	} else {
		EXPECT_EQ(before.rfind("init_user ", 0), 0u) << log;
	}
	// A step hands the loop its events before its iteration.
	if (hook == "iteration_user" || hook == "finish_user") {
		EXPECT_NE(before.find("event_user"), std::string::npos) << log;
	}
	if (hook == "finish_user") {
		EXPECT_NE(before.find("iteration_user"), std::string::npos) << log;
	}
	EXPECT_EQ(after, hook == "finish_user" ? " after" : " finish_user after") << log;
	EXPECT_EQ(occurrences(printed, "stack traceback:"), 1) << printed;
	EXPECT_EQ(occurrences(printed, "game.lua:5: attempt to index local 'missing' (a nil value)"), 1) << printed;
	ASSERT_NE(main->get_main_loop(), nullptr);
	EXPECT_TRUE(main->get_main_loop()->is_ended_by_script_error());
	EXPECT_TRUE(MainLoop::was_any_ended_by_script_error());
}

INSTANTIATE_TEST_SUITE_P(Hooks, MainLoopHookErrorTest,
		::testing::Values("init_user", "event_user", "request_quit_user", "iteration_user", "draw_user", "finish_user"),
		[](const ::testing::TestParamInfo<const char *> &p_info) { return std::string(p_info.param); });

// An override of a script subclass that the frame loop itself calls (a
// body's integrate_forces, at every physics step) has no protected call of
// its own between it and the frame loop: its Lua error ends the game in
// order as a hook's does, reported once, where it would otherwise unwind
// the frame loop and skip finish_user. Called from Lua (a hook, a handler),
// the same override raises into its caller as any Lua function does.
struct OverrideErrorCase {
	const char *name;
	const char *call; // where the loop calls the body from, if anywhere
	const char *log;
	bool ends_game;
};

class OverrideErrorTest : public MainSDLScriptTest, public ::testing::WithParamInterface<OverrideErrorCase> {};

TEST_P(OverrideErrorTest, EndsTheGameInOrderOnlyWhereItWouldUnwindTheFrameLoop) {
	const OverrideErrorCase &c = GetParam();
	push(sdl_key(SDLK_q));
	std::string code = std::string("call = '") + c.call + "'\n" +
			"log, steps = {}, 0\n"
			"class('BadBody', Lua__RigidBody)\n"
			"function BadBody:integrate_forces(dt)\n"
			"	local missing = nil; missing.x = 1\n" // line 5
			"end\n"
			"class('Loop', Lua__SceneMainLoop)\n"
			"function Loop:iteration_user(t)\n"
			"	steps = steps + 1\n"
			"	if call == 'hook' and steps == 1 then\n"
			"		local ok, e = pcall(body.integrate_forces, body, t)\n"
			"		table.insert(log, ok and 'no error' or 'caught')\n"
			"	end\n"
			"	return steps == 3\n"
			"end\n"
			"function Loop:finish_user() table.insert(log, 'finish_user') end\n"
			"loop = Loop:new()\n"
			"body = BadBody:new(SphereVolume(0.5), 1)\n"
			"if call == 'step' or call == 'two' then\n"
			"	loop:set_process_flags(Node.MODE_FLAG_GAME)\n"
			"	loop:get_physics():register_body(body)\n"
			"end\n"
			"if call == 'two' then\n"
			"	other = BadBody:new(SphereVolume(0.5), 1)\n"
			"	loop:get_physics():register_body(other)\n"
			"end\n"
			"Main:get_singleton():set_main_loop(loop)\n"
			"Main:get_singleton():run()\n"
			"table.insert(log, 'after')\n"
			"if call == 'step' or call == 'two' then loop:get_physics():remove_body(body) end\n"
			"if call == 'two' then loop:get_physics():remove_body(other) other:delete() end\n"
			"body:delete()\n";
	testing::internal::CaptureStdout();
	bool ran = run_file(code, "game.lua");
	std::string printed = testing::internal::GetCapturedStdout();
	EXPECT_TRUE(ran) << printed;
	EXPECT_EQ(hook_log(*this), c.log) << printed;
	EXPECT_EQ(occurrences(printed, "game.lua:5: attempt to index local 'missing' (a nil value)"), c.ends_game ? 1 : 0) << printed;
	ASSERT_NE(main->get_main_loop(), nullptr);
	EXPECT_EQ(main->get_main_loop()->is_ended_by_script_error(), c.ends_game);
	EXPECT_EQ(eval_text("steps"), c.ends_game ? "0" : "3") << printed;
}

INSTANTIATE_TEST_SUITE_P(Overrides, OverrideErrorTest,
		::testing::Values(
				OverrideErrorCase{ "CalledByThePhysicsStep", "step", "finish_user after", true },
				// The step goes on to its end after the first error, with the
				// engine's own answers: that error alone is reported.
				OverrideErrorCase{ "CalledForTwoBodiesInOneStep", "two", "finish_user after", true },
				OverrideErrorCase{ "CalledFromAHook", "hook", "caught finish_user after", false }),
		[](const ::testing::TestParamInfo<OverrideErrorCase> &p_info) { return std::string(p_info.param.name); });

// A main loop written from scratch (Lua__MainLoop): the same for its own
// operations.
TEST_F(MainSDLScriptTest, AnErrorInALoopWrittenFromScratchEndsTheGameInOrder) {
	std::string code = "log = {}\n"
			"class('ScratchLoop', Lua__MainLoop)\n"
			"function ScratchLoop:init() table.insert(log, 'init') end\n"
			"function ScratchLoop:event(e) end\n"
			"function ScratchLoop:iteration(t) table.insert(log, 'iteration') return false end\n"
			"function ScratchLoop:draw() table.insert(log, 'draw') error('broken draw') end\n"
			"function ScratchLoop:request_quit() end\n"
			"function ScratchLoop:finish() table.insert(log, 'finish') end\n"
			"loop = ScratchLoop:new()\n"
			"Main:get_singleton():set_main_loop(loop)\n"
			"Main:get_singleton():run()\n"
			"table.insert(log, 'after')\n";
	testing::internal::CaptureStdout();
	bool ran = run_file(code, "game.lua");
	std::string printed = testing::internal::GetCapturedStdout();
	EXPECT_TRUE(ran) << printed;
	EXPECT_EQ(hook_log(*this), "init iteration draw finish after") << printed;
	EXPECT_EQ(occurrences(printed, "game.lua:6: broken draw"), 1) << printed;
	ASSERT_NE(main->get_main_loop(), nullptr);
	EXPECT_TRUE(main->get_main_loop()->is_ended_by_script_error());
	// Not the scene loop the fixture frees: freed here, once the main
	// object that holds it is gone.
	MainLoop *loop = main->get_main_loop();
	pool_delete(main);
	main = nullptr;
	pool_delete(loop);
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
