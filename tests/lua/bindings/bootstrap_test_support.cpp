/*
 * Runs scripts in a bootstrap state and turns their results into text that tests compare. The slot
 * owner is created after the state and deleted once the state is closed. The scene loop fixture
 * builds on this: it registers a broad phase driver, then deletes any loop and clears static state
 * before the base teardown.
 */
#include "tests/lua/bindings/bootstrap_test_support.h"

#include "fileio/iapi_data.h"
#include "physics/broad_phase_basic.h"
#include "scene/main/scene_main_loop.h"
#include "types/performance_metrics.h"
#include "types/iapi/iapi_persist.h"

#include <tolua++.h>

void BootstrapTest::SetUp() {
	LuaTest::SetUp();
	persist = pool_new(IAPI_Persist(nullptr));
	persist->register_type("IAPIData", IAPIData::instance_func, false, IAPI::MethodInfo());
}

void BootstrapTest::TearDown() {
	if (L)
		lua_close(L);
	L = nullptr;
	if (persist)
		pool_delete(persist);
	LuaTest::TearDown();
}

std::string BootstrapTest::eval(const std::string &p_expr) {
	int top = lua_gettop(L);
	String error;
	EXPECT_EQ(run("return " + p_expr, 1, &error), OK) << p_expr << ": " << utf8_of(error);
	std::string text;
	switch (lua_type(L, -1)) {
		case LUA_TNIL:
			text = "nil";
			break;
		case LUA_TBOOLEAN:
			text = lua_toboolean(L, -1) ? "true" : "false";
			break;
		case LUA_TNUMBER:
		case LUA_TSTRING:
			// Lua owns the returned characters, so they are copied into text before lua_settop
			// drops the value.
			text = lua_tostring(L, -1);
			break;
		default:
			text = lua_typename(L, lua_type(L, -1));
	}
	lua_settop(L, top);
	return text;
}

std::string BootstrapTest::output_of(const std::string &p_code) {
	Error code = OK;
	std::string output = run_output(p_code, &code);
	EXPECT_EQ(code, OK) << p_code << "\n" << output;
	return output;
}

void BootstrapTest::expect_cases(std::initializer_list<ScriptCase> p_cases, const std::string &p_before) {
	for (const ScriptCase &c : p_cases) {
		SCOPED_TRACE(c.name);
		String error;
		// A script that raises ends the whole table, because ASSERT_EQ returns from this function;
		// a wrong value is only recorded and the next case runs. Cases share one state, so globals
		// set by one remain for the next.
		ASSERT_EQ(run(p_before + c.script, 0, &error), OK) << utf8_of(error);
		EXPECT_EQ(eval(c.expr), c.want);
	}
}

void BootstrapTest::set_signal(void *p_signal, const char *p_type) {
	tolua_pushusertype(L, p_signal, p_type);
	lua_setglobal(L, "sig");
}

void SceneLoopTest::SetUp() {
	BootstrapTest::SetUp();
	BroadPhaseBasic::register_driver();
}

void SceneLoopTest::TearDown() {
	if (SceneMainLoop::get_singleton())
		pool_delete(SceneMainLoop::get_singleton());
	// This static pointer outlasts the fixture, so it is cleared to keep the driver out of later
	// tests.
	BroadPhase::create_func = nullptr;
	// The loop's measured areas live in blocks of this test's pool.
	PerformanceMetrics::reset_for_tests();
	BootstrapTest::TearDown();
}
