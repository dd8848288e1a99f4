/*
 * Runs small Lua scripts through LuaManager and checks what comes back on both sides: error codes,
 * error texts and printed output in C++, globals and the stack in Lua. Most tests write script
 * files into the resource folder, run a chunk that calls the script `require`, and then read
 * globals the scripts have set. Others call LuaManager::require directly, which goes through the
 * Lua global `require` and so depends on what that global holds. The last ones cover the traceback
 * printer, a tolua++ registry table and argument errors raised by a bound C function. Many tests
 * end by checking that the Lua stack is empty, since a leftover value would shift the indices of
 * later calls.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "tests/lua/lua_test_support.h"
#include "tests/support/report_recorder.h"

#include <tolua++.h>

// LuaManager::require over the script `require`: what `main` sees of the main
// script.
TEST_F(LuaTest, RequireTellsLoadFailuresFromRunTimeErrors) {
	struct Case {
		const char *name;
		const char *file; // null: no file
		Error want;
		const char *error_prefix; // of the error text
		int tracebacks;
		const char *printed; // a part of what the run prints
		// Tells a finished script from one that raised. The code alone cannot, since a run-time
		// error also answers OK with an empty error text.
		bool ran_to_end;
	};
	const Case cases[] = {
		{ "missing", nullptr, FAILED, "Unable to open file res://main.lua", 0, "opening res://main.lua\n", false },
		{ "syntax error", "x = = 1\n", FAILED, "[string \"res://main.lua\"]:1:", 0, "", false },
		{ "run-time error", "error('boom')\n", OK, "", 1, "boom", false },
		// shown by its type, with the traceback
		{ "raises a table", "error({})\n", OK, "", 1, "(error object is a table value)\nstack traceback:", false },
		{ "returns nothing", "print('ran')\n", OK, "", 0, "ran\n", true },
		{ "returns a string", "return 'a result'\n", OK, "", 0, "", true },
		{ "returns an empty string", "return ''\n", OK, "", 0, "", true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		lua_close(L);
		delete manager;
		manager = new LuaManager;
		L = manager->get_lua_state();
		// The case without a file writes an empty one and removes it, so the path is absent
		// whatever was there before.
		res.write_file("main.lua", c.file ? c.file : "");
		if (!c.file)
			std::remove((res / "main.lua").c_str());

		ReportRecorder recorder;
		String error;
		testing::internal::CaptureStdout();
		// Starts as the opposite of the expected value, so the check after the call passes only if
		// require writes the flag.
		bool ran_to_end = !c.ran_to_end;
		Error code = manager->require("res://main.lua", &error, &ran_to_end);
		std::string output = testing::internal::GetCapturedStdout();
		EXPECT_EQ(code, c.want);
		EXPECT_EQ(ran_to_end, c.ran_to_end);
		// rfind with position 0 matches only at the start, so this is a prefix test. An empty
		// prefix matches any text, which is why the OK cases also compare the whole text with "".
		EXPECT_EQ(utf8_of(error).rfind(c.error_prefix, 0), 0u) << utf8_of(error);
		if (c.want == OK) {
			EXPECT_EQ(utf8_of(error), "");
		}
		EXPECT_EQ(count_of(output, "stack traceback:"), c.tracebacks) << output;
		EXPECT_NE(output.find(c.printed), std::string::npos) << output;
		EXPECT_EQ(lua_gettop(L), 0);
	}
}

TEST_F(LuaTest, RequireRunsTheScriptOnceAndCachesItsResult) {
	std::filesystem::create_directories(res / "lib");
	res.write_file("lib/counter.lua", "runs = (runs or 0) + 1\nreturn { n = runs }\n");
	ASSERT_EQ(run("a = require('lib/counter.lua')\n"
				  "b = require('res://lib/counter.lua')\n"
				  "c = require('lib/counter.lua', false, true)\n"
				  "same = a == b\n"
				  "forced = c.n\n"),
			OK);
	EXPECT_EQ(global_number("runs"), 2);
	EXPECT_EQ(global_number("forced"), 2);
	lua_getglobal(L, "same");
	EXPECT_TRUE(lua_toboolean(L, -1));
	lua_settop(L, 0);
}

// Scripts that require each other, or themselves: a script whose run has
// not ended is not run again. That require answers why, with a report, and
// the scripts each run once, to their ends.
TEST_F(LuaTest, RequireOfAScriptStillRunningAnswersWhy) {
	res.write_file("a.lua", "runs_a = (runs_a or 0) + 1\nfrom_a = require('b.lua')\nreturn { name = 'a' }\n");
	res.write_file("b.lua", "runs_b = (runs_b or 0) + 1\nfrom_b = require('a.lua')\nreturn { name = 'b' }\n");
	res.write_file("self.lua", "runs_self = (runs_self or 0) + 1\nfrom_self = require('self.lua', false, true)\nreturn 'self'\n");
	const char *const still_running = "require: res://a.lua is still running: it was required again before it ended (a loop of requires)";
	testing::internal::CaptureStdout();
	// a.lua starts and requires b.lua, which requires a.lua in turn. That one is still running, so
	// from_b becomes the message text instead of a table. b.lua then ends with name 'b', a.lua
	// ends with name 'a', and got is "a b". self.lua asks for a forced run of itself, and even
	// that is refused while it runs.
	ASSERT_EQ(run("got = require('a.lua').name .. ' ' .. from_a.name\n"
				  "again = require('a.lua').name\n"
				  "got_self = require('self.lua')\n"),
			OK);
	std::string output = testing::internal::GetCapturedStdout();
	EXPECT_EQ(global_number("runs_a"), 1);
	EXPECT_EQ(global_number("runs_b"), 1);
	EXPECT_EQ(global_number("runs_self"), 1);
	EXPECT_EQ(global_string("got"), "a b");
	EXPECT_EQ(global_string("again"), "a");
	EXPECT_EQ(global_string("from_b"), still_running);
	EXPECT_EQ(global_string("got_self"), "self");
	EXPECT_EQ(global_string("from_self"), "require: res://self.lua is still running: it was required again before it ended (a loop of requires)");
	EXPECT_NE(output.find(std::string("ERROR: ") + still_running), std::string::npos) << output;
	// One traceback for each refused require: b.lua asking for a.lua, and self.lua asking for
	// itself.
	EXPECT_EQ(count_of(output, "stack traceback:"), 2) << output;
	// Once its run has ended, a script may be run again.
	ASSERT_EQ(run("require('a.lua', false, true)"), OK);
	EXPECT_EQ(global_number("runs_a"), 2);
	EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaTest, RequireCachesTrueForAScriptThatReturnsNothing) {
	res.write_file("quiet.lua", "quiet_runs = (quiet_runs or 0) + 1\n");
	// The two calls answer differently: the one that runs the script passes on its missing result
	// as nil, while the later one finds true in the cache. Without a stored value the script would
	// count as not loaded and quiet_runs would reach 2.
	ASSERT_EQ(run("first = require('quiet.lua')\nsecond = require('quiet.lua')\n"
				  "first_is_nil = first == nil\nsecond_is_true = second == true\n"),
			OK);
	EXPECT_EQ(global_number("quiet_runs"), 1);
	for (const char *name : { "first_is_nil", "second_is_true" }) {
		lua_getglobal(L, name);
		EXPECT_TRUE(lua_toboolean(L, -1)) << name;
		lua_pop(L, 1);
	}
}

TEST_F(LuaTest, RequireWithAFreshEnvironmentKeepsGlobalsApart) {
	res.write_file("fresh.lua", "leaked = true\nreturn print ~= nil\n");
	// The second argument gives the script an environment of its own. Reads still reach the
	// globals, so print is found, but the assignment to leaked stays in that environment and the
	// global remains nil.
	ASSERT_EQ(run("sees_globals = require('fresh.lua', true)\n"), OK);
	lua_getglobal(L, "sees_globals");
	EXPECT_TRUE(lua_toboolean(L, -1));
	lua_getglobal(L, "leaked");
	EXPECT_TRUE(lua_isnil(L, -1));
	lua_settop(L, 0);
}

TEST_F(LuaTest, RequireNamesKeepAbsoluteAndResourcePaths) {
	FileAccess::create_func = RecordingFileAccess::create_recording;
	ReportRecorder recorder;
	testing::internal::CaptureStdout();
	ASSERT_EQ(run("require('main.lua') require('C:/a.lua') require('/a.lua') require('res://b.lua')"), OK);
	testing::internal::GetCapturedStdout();
	std::vector<std::string> want = { "res://main.lua", "C:/a.lua", "/a.lua", "res://b.lua" };
	EXPECT_EQ(RecordingFileAccess::opened, want);
}

TEST_F(LuaTest, RequireWithoutAScriptRequireIsABug) {
	// LuaManager::require looks the function up by its global name at the time of the call, so
	// clearing the global is enough to make it fail. The value it found must still be popped,
	// hence the stack check at the end.
	ASSERT_EQ(run("require = nil"), OK);
	ReportRecorder recorder;
	String error;
	EXPECT_EQ(manager->require("main.lua", &error), ERR_BUG);
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' (lua_type(lua_state, (-1)) == 0) ' failed. returned: ERR_BUG" });
	EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaTest, RequireThatRaisesFailsWithTheHandlersText) {
	// A script `require` that raises itself: the protected call fails, and
	// print_traceback's (empty) result is the error text.
	ASSERT_EQ(run("require = function() error('broken require') end"), OK);
	// Given a text beforehand, so that the empty string found later shows that require has written
	// to it.
	String error = "untouched";
	testing::internal::CaptureStdout();
	EXPECT_EQ(manager->require("main.lua", &error), FAILED);
	std::string output = testing::internal::GetCapturedStdout();
	EXPECT_EQ(utf8_of(error), "");
	EXPECT_NE(output.find("broken require"), std::string::npos);
	EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaTest, PrintTracebackNamesTheErrorAndTheFrames) {
	// The handler runs at the point of the error, before Lua unwinds the stack, so the frames of
	// inner and outer are still there to be listed.
	std::string output = run_output("local function inner() error('inner failed') end\n"
									"local function outer() inner() end\nouter()\n");
	EXPECT_NE(output.find("inner failed"), std::string::npos);
	EXPECT_NE(output.find("stack traceback:"), std::string::npos);
	EXPECT_NE(output.find("in function 'inner'"), std::string::npos) << output;

	// Inside a coroutine the coroutine's own frames are shown.
	output = run_output("local co = coroutine.create(function() print_traceback('in co') end)\n"
						"coroutine.resume(co)\n");
	EXPECT_NE(output.find("in co"), std::string::npos);
	EXPECT_NE(output.find("stack traceback:"), std::string::npos);
}

TEST_F(LuaTest, IrefboxHasWeakKeys) {
	lua_getfield(L, LUA_REGISTRYINDEX, "tolua_irefbox");
	ASSERT_TRUE(lua_istable(L, -1));
	ASSERT_TRUE(lua_getmetatable(L, -1));
	lua_getfield(L, -1, "__mode");
	// With weak keys, Lua drops an entry once nothing else refers to its key, so the table does
	// not keep the boxed objects alive.
	EXPECT_STREQ(lua_tostring(L, -1), "k");
	lua_settop(L, 0);
}

/* tolua++ errors */

static int needs_number(lua_State *p_state) {
	tolua_Error error;
	// The arguments are checked in order and the first mismatch is written into error.
	// tolua_isnoobj demands that nothing follows argument 1. tolua_error raises a Lua error with
	// that description, so the return after it is never reached.
	if (!tolua_isnumber(p_state, 1, 0, &error) || !tolua_isnoobj(p_state, 2, &error)) {
		tolua_error(p_state, "#ferror in function 'needs_number'.", &error);
		return 0;
	}
	tolua_pushnumber(p_state, tolua_tonumber(p_state, 1, 0) * 2);
	return 1;
}

TEST_F(LuaTest, TestRegisteredFunctionsArgumentErrorIsCaught) {
	// A null module name stands for the global table, which makes needs_number a plain global
	// function. tolua_beginmodule leaves the table on the stack and tolua_endmodule takes it off,
	// so the two must be paired.
	tolua_module(L, nullptr, 0);
	tolua_beginmodule(L, nullptr);
	tolua_function(L, "needs_number", needs_number);
	tolua_endmodule(L);

	ASSERT_EQ(run("doubled = needs_number(21)"), OK);
	EXPECT_EQ(global_number("doubled"), 42);

	Error code = OK;
	std::string output = run_output("needs_number('x')", &code);
	EXPECT_EQ(code, LUA_ERRRUN);
	EXPECT_NE(output.find("error in function 'needs_number'."), std::string::npos) << output;
	EXPECT_NE(output.find("argument #1 is 'string'; 'number' expected."), std::string::npos) << output;

	// Raised into a plain protected call, too.
	ASSERT_EQ(run("ok, message = pcall(needs_number, 1, 2)"), OK);
	// Argument 1 is a valid number here, so the message has to come from the check that refuses a
	// second argument.
	lua_getglobal(L, "message");
	EXPECT_NE(std::string(lua_tostring(L, -1)).find("argument #2"), std::string::npos);
	lua_settop(L, 0);
}
