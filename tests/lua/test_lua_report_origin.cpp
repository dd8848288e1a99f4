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

// The state the test's engine calls into, as the engine calls the scripts
// of its own state from wherever the call came.
static lua_State *engine_state = nullptr;

static int engine_call_into_script(lua_State *p_state) {
	lua_getglobal(engine_state, "called_back");
	lua_dbcall(engine_state, 0, 0);
	return 0;
}

// A coroutine runs on a stack of its own: a report made in one names the
// coroutine's line, not the line that resumed it, through resume and wrap,
// nested, and after a yield; a script the engine calls from inside one
// names its own line.
TEST_F(ReportOrigin, AReportInACoroutineNamesTheCoroutinesLine) {
	engine_state = L;
	lua_register(L, "engine_call", engine_call_that_reports);
	lua_register(L, "engine_call_into_script", engine_call_into_script);
	ReportRecorder reports;
	ASSERT_EQ(run("local co = coroutine.create(function()\n"
				  "  engine_call()\n"
				  "  coroutine.yield()\n"
				  "  engine_call()\n"
				  "end)\n"
				  "coroutine.resume(co)\n"
				  "coroutine.resume(co)\n"
				  "local w = coroutine.wrap(function()\n"
				  "  local inner = coroutine.wrap(function() engine_call() end)\n"
				  "  inner()\n"
				  "  engine_call()\n"
				  "end)\n"
				  "w()\n"
				  "function called_back() engine_call() end\n"
				  "coroutine.wrap(function() engine_call_into_script() end)()\n"
				  "engine_call()\n"),
			OK);
	std::vector<std::string> origins;
	for (const Report &r : reports.reports)
		origins.push_back(r.origin);
	const std::vector<std::string> want = { "  called from chunk:2", "  called from chunk:4", "  called from chunk:9",
		"  called from chunk:11", "  called from chunk:14", "  called from chunk:16" };
	EXPECT_EQ(origins, want);
}

// What the coroutine functions answer and raise is Lua's own.
TEST_F(ReportOrigin, CoroutineFunctionsAnswerAsLuasOwn) {
	struct Case {
		const char *code;
		const char *want;
	};
	const Case cases[] = {
		{ "return coroutine.resume(5)", "[string \"chunk\"]:2: bad argument #1 to 'resume' (coroutine expected)" },
		{ "return coroutine.wrap(print)", "[string \"chunk\"]:2: bad argument #1 to 'wrap' (Lua function expected)" },
		{ "local w = coroutine.wrap(function() error('x') end)\nw()",
				"[string \"chunk\"]:3: [string \"chunk\"]:2: x" },
		{ "local w = coroutine.wrap(function() error({}) end)\nw()", "table" },
		{ "local w = coroutine.wrap(function() end)\nw()\nw()", "[string \"chunk\"]:4: cannot resume dead coroutine" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.code);
		std::string error = error_of(c.code);
		if (std::string(c.want) == "table")
			EXPECT_EQ(error.rfind("table: ", 0), 0u) << error;
		else
			EXPECT_EQ(error, c.want);
	}
	EXPECT_EQ(run("local co = coroutine.create(function(a, b) local c = coroutine.yield(a + b) return c * 2 end)\n"
				  "local w = coroutine.wrap(function(a) local b = coroutine.yield(a) return a, b end)\n"
				  "results = table.concat({ select(2, coroutine.resume(co, 1, 2)) }, ',') .. ';'\n"
				  "  .. table.concat({ select(2, coroutine.resume(co, 5)) }, ',') .. ';'\n"
				  "  .. tostring(coroutine.resume(co)) .. ';' .. w(3) .. ';' .. table.concat({ w(4) }, ',')"),
			OK);
	EXPECT_EQ(global_string("results"), "3;10;false;3;3,4");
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
