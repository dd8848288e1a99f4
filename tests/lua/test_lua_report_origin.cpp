#include <gtest/gtest.h>

#include <thread>

#include "tests/lua/lua_test_support.h"
#include "tests/support/report_recorder.h"

// A function of the engine that a script calls and that reports.
static int engine_call_that_reports(lua_State *p_state) {
	REPORT("Incompatible Types");
	return 0;
}

// The same report made on another thread while the script's call runs:
// that thread runs no script of its own.
static int engine_call_reporting_elsewhere(lua_State *p_state) {
	std::thread other([] { REPORT("Incompatible Types"); });
	other.join();
	return 0;
}

using ReportOrigin = LuaTest;

TEST_F(ReportOrigin, ReportInAScriptCallNamesTheScriptLine) {
	lua_register(L, "engine_call", engine_call_that_reports);
	lua_register(L, "engine_call_elsewhere", engine_call_reporting_elsewhere);
	ReportRecorder reports;

	// Called straight from the chunk, from a function of it, as a tail
	// call (an engine function keeps its caller's frame), and reporting on
	// another thread.
	ASSERT_EQ(run("local x = 1\n"
				  "engine_call()\n"
				  "local function f()\n"
				  "  engine_call()\n"
				  "end\n"
				  "f()\n"
				  "local function g() return engine_call() end\n"
				  "g()\n"
				  "engine_call_elsewhere()\n"),
			OK);
	ASSERT_EQ(reports.count(), 4u);
	for (const Report &r : reports.reports)
		EXPECT_EQ(r.message, "Incompatible Types"); // the report itself is unchanged
	EXPECT_EQ(reports.reports[0].origin, "  called from chunk:2");
	EXPECT_EQ(reports.reports[1].origin, "  called from chunk:4");
	EXPECT_EQ(reports.reports[2].origin, "  called from chunk:7");
	EXPECT_EQ(reports.reports[3].origin, "");

	// Once the script has returned, the engine's reports are its own.
	reports.clear();
	REPORT("Incompatible Types");
	ASSERT_EQ(reports.count(), 1u);
	EXPECT_EQ(reports.reports[0].origin, "");
}

// The engine's built-in scripts (chunks named "tolua embedded: ...") stand
// between a game script and many engine calls, the bootstrap's require for
// one: a report made under them names the game's line that called them, and
// an engine script's own line only when no game script is running.
TEST_F(ReportOrigin, ABuiltInScriptNamesTheGameLineThatCalledIt) {
	lua_register(L, "engine_call", engine_call_that_reports);
	const char built_in[] = "function built_in()\n"
							"  engine_call()\n"
							"end\n";
	ASSERT_EQ(luaL_loadbuffer(L, built_in, sizeof(built_in) - 1, "tolua embedded: lua/helper.lua"), 0);
	ASSERT_EQ(lua_pcall(L, 0, 0, 0), 0);
	ReportRecorder reports;

	ASSERT_EQ(run("local x = 1\n"
				  "built_in()\n"
				  "local function f() built_in() end\n"
				  "f()\n"),
			OK);
	lua_getglobal(L, "built_in");
	ASSERT_EQ(lua_pcall(L, 0, 0, 0), 0);
	ASSERT_EQ(reports.count(), 3u);
	EXPECT_EQ(reports.reports[0].origin, "  called from chunk:2");
	EXPECT_EQ(reports.reports[1].origin, "  called from chunk:3");
	EXPECT_EQ(reports.reports[2].origin, "  called from tolua embedded: lua/helper.lua:2");
}

TEST_F(ReportOrigin, AFileScriptIsNamedByItsPath) {
	lua_register(L, "engine_call", engine_call_that_reports);
	res.write_file("main.lua", "\n\n\nengine_call()\n");
	ReportRecorder reports;
	String error;
	ASSERT_EQ(manager->load_file(L, "res://main.lua", 0, error), OK);
	ASSERT_EQ(reports.count(), 1u);
	EXPECT_EQ(reports.reports[0].origin, "  called from res://main.lua:4");
}

TEST_F(ReportOrigin, AClosedStateIsNoLongerAsked) {
	lua_State *other = LuaManager::create_lua_state();
	ASSERT_NE(other, nullptr);
	lua_register(other, "engine_call", engine_call_that_reports);
	ASSERT_EQ(luaL_loadbuffer(other, "engine_call()", 13, "=other"), 0);
	ReportRecorder reports;
	ASSERT_EQ(lua_pcall(other, 0, 0, 0), 0);
	lua_close(other);
	REPORT("Incompatible Types");
	ASSERT_EQ(reports.count(), 2u);
	EXPECT_EQ(reports.reports[0].origin, "  called from other:1");
	EXPECT_EQ(reports.reports[1].origin, "");
}
