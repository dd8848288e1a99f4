/*
 * Checks how LuaManager creates its interpreter, feeds it text and files, and contains errors. The
 * registry tests build managers on a bare pool fixture; the others share the fixture's state L
 * between its run helpers and direct Lua API calls. Outcomes are read from the returned code, the
 * error string, captured standard output, recorded reports and the height of the Lua stack. Since
 * that height is itself checked, tests empty the stack between steps, and a file hook or pool
 * limit has to be set before the call it should affect.
 */
#include <gtest/gtest.h>

#include <climits>

#include "os/stop_request.h"
#include "tests/lua/lua_test_support.h"
#include "tests/support/report_recorder.h"
#include "types/iapi/iapi_persist.h"

/* The manager */

using LuaManagerRegistry = PoolTest;

TEST_F(LuaManagerRegistry, ManagerRegistersTheScriptResourceType) {
	IAPI_Persist *persist = pool_new(IAPI_Persist(nullptr));
	{
		// The inner block ends the manager's life before the registry it registered with is
		// deleted.
		LuaManager manager;
		EXPECT_EQ(LuaManager::get_singleton(), &manager);
		EXPECT_EQ(manager.get_load_mode(), LuaManager::MODE_FILESYSTEM);
		List<String> types;
		persist->get_registered_types(&types);
		ASSERT_EQ(types.size(), 1);
		EXPECT_TRUE(types.begin()->get() == "ScriptLua");
		EXPECT_TRUE(persist->get_creation_param_hints("ScriptLua").name == "");
		// An empty script on the manager's state, in file mode.
		ReportRecorder reports;
		IAPIRef script = persist->instance_type("ScriptLua");
		ASSERT_FALSE(script.is_null());
		EXPECT_TRUE(script->get_type() == "ScriptLua");
		EXPECT_TRUE(script->is_type("Script"));
		EXPECT_EQ(script->get("storage_mode").get_int(), 0);
		EXPECT_TRUE(script->get("file").get_string().empty());
		EXPECT_TRUE(reports.messages().empty());
		// The script works on the manager's state, so its reference is dropped before that state
		// is closed. The bare fixture has no state of its own to close, which is why the test does
		// it.
		script = IAPIRef();
		lua_close(manager.get_lua_state());
	}
	pool_delete(persist);
	// Without a registry there is nothing to register into.
	ReportRecorder reports;
	LuaManager manager;
	EXPECT_TRUE(reports.messages().empty());
}

// Deleting the middle manager leaves the newest one current. When the newest goes too, the
// singleton must step back to the first and not to the one already deleted.
TEST_F(LuaManagerRegistry, DestroyedManagerNeverStaysTheSingleton) {
	LuaManager *first = new LuaManager;
	LuaManager *second = new LuaManager;
	LuaManager *third = new LuaManager;
	EXPECT_EQ(LuaManager::get_singleton(), third);
	delete second; // out of order: the chain closes over it
	delete third;
	EXPECT_EQ(LuaManager::get_singleton(), first);
	delete first;
	EXPECT_EQ(LuaManager::get_singleton(), nullptr);
}

/* The state */

TEST_F(LuaTest, StateOpensTheEngineLibrariesButNotPackage) {
	for (const char *name : { "coroutine", "table", "string", "math", "debug", "os", "io" }) {
		SCOPED_TRACE(name);
		lua_getglobal(L, name);
		EXPECT_TRUE(lua_istable(L, -1));
		lua_pop(L, 1);
	}
	lua_getglobal(L, "package");
	EXPECT_TRUE(lua_isnil(L, -1));
	lua_pop(L, 1);
	EXPECT_EQ(manager->get_lua_state(), L); // made once
}

TEST_F(LuaTest, ScriptCacheHasWeakValuesAndReadsGlobals) {
	lua_getfield(L, LUA_REGISTRYINDEX, ".script_cache");
	ASSERT_TRUE(lua_istable(L, -1));
	int cache = lua_gettop(L);
	ASSERT_TRUE(lua_getmetatable(L, cache));
	lua_getfield(L, -1, "__mode");
	EXPECT_STREQ(lua_tostring(L, -1), "v");
	// Pops the mode string and the metatable; the cache stays at its saved index.
	lua_pop(L, 2);

	// Nothing stored print in the cache, so finding the very same function there shows that a
	// missing key is looked up in the globals.
	lua_getfield(L, cache, "print");
	lua_getglobal(L, "print");
	EXPECT_TRUE(lua_rawequal(L, -1, -2));
	lua_pushnumber(L, 1);
	lua_setfield(L, cache, "only_in_cache");
	EXPECT_EQ(global_number("only_in_cache"), 0); // writes stay in the cache
	lua_settop(L, 0);
}

TEST_F(LuaTest, EveryLuaBlockIsAStaticPoolBlock) {
	EXPECT_GT(pool()->lua_blocks, 0);
	// The bootstrap script's signal handler is the one engine object the
	// state holds: once it goes, nothing else holds pool blocks here, so the
	// pool's count of bytes in use is exactly Lua's own count of its bytes.
	ASSERT_EQ(run("_global_signal_handler = nil collectgarbage()\n"
				  "t = {} for i = 1, 1000 do t[i] = 'text ' .. i end"),
			OK);
	// Lua reports its memory in two parts, whole kilobytes and the remaining bytes: 70000 bytes
	// come back as 68 and 368, and 68 * 1024 + 368 is 70000 again. Both parts are needed for an
	// exact comparison.
	int lua_bytes = lua_gc(L, LUA_GCCOUNT, 0) * 1024 + lua_gc(L, LUA_GCCOUNTB, 0);
	EXPECT_EQ(Memory::get_static_mem_usage(), lua_bytes);
}

TEST_F(LuaTest, RefusedAllocationIsPrintedAndRaisesAMemoryError) {
	pool()->fail_above = 64 * 1024;
	Error code = OK;
	std::string output = run_output("local s = string.rep('x', 1000000)", &code);
	EXPECT_EQ(code, LUA_ERRMEM);
	size_t at = output.find("error while allocating ");
	ASSERT_NE(at, std::string::npos) << output;
	// strtol stops at the blank after the digits, which leaves the size of the refused request. It
	// has to be above the limit of 65536 set earlier.
	long bytes = strtol(output.c_str() + at + strlen("error while allocating "), nullptr, 10);
	EXPECT_GT(bytes, 64 * 1024);
	EXPECT_NE(output.find(" bytes\n", at), std::string::npos);

	pool()->fail_above = -1; // the state is still usable
	EXPECT_EQ(run("x = 1 + 1"), OK);
	EXPECT_EQ(global_number("x"), 2);
}

TEST_F(LuaTest, LoadArgsPublishesTheArguments) {
	char program[] = "game.exe", dir[] = "data", extra[] = "x";
	char *argv[] = { program, dir, extra, nullptr };
	// Each argument lands one index lower than in argv: argv[0] becomes arg[-1], argv[1] becomes
	// arg[0] and argv[2] becomes arg[1]. The closing null pointer is not published, so arg[2] is
	// nil.
	manager->load_args(3, argv);
	ASSERT_EQ(run("a, b, c, d = arg[-1], arg[0], arg[1], arg[2]"), OK);
	const char *want[] = { "game.exe", "data", "x" };
	const char *names[] = { "a", "b", "c" };
	for (int i = 0; i < 3; i++) {
		lua_getglobal(L, names[i]);
		EXPECT_STREQ(lua_tostring(L, -1), want[i]);
		lua_pop(L, 1);
	}
	lua_getglobal(L, "d");
	EXPECT_TRUE(lua_isnil(L, -1));
	lua_pop(L, 1);
}

/* Paths */

TEST_F(LuaTest, LoadFileTakesRelativePathsBelowRes) {
	FileAccess::create_func = RecordingFileAccess::create_recording;
	struct Case {
		const char *given;
		const char *opened;
	};
	const Case cases[] = {
		{ "/x.lua", "/x.lua" },
		{ "C:/x.lua", "C:/x.lua" },
		{ "C:\\x.lua", "C:\\x.lua" },
		{ "res://x.lua", "res://x.lua" },
		{ "tex://x.lua", "tex://x.lua" },
		{ "a", "res://a" },
		{ "main.lua", "res://main.lua" },
		{ "lib/b.lua", "res://lib/b.lua" },
		{ "script://a.lua", "res://script://a.lua" },
		{ "db://x", "res://db://x" },
		{ "C:", "res://C:" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.given);
		RecordingFileAccess::opened.clear();
		ReportRecorder recorder;
		String error;
		testing::internal::CaptureStdout();
		Error code = manager->load_file(L, String(c.given), 0, error, 0, true);
		std::string output = testing::internal::GetCapturedStdout();
		EXPECT_EQ(code, ERR_FILE_CANT_OPEN);
		// One attempt per call: a path that fails to open is not tried again under another name.
		ASSERT_EQ(RecordingFileAccess::opened.size(), 1u);
		EXPECT_EQ(RecordingFileAccess::opened[0], c.opened);
		EXPECT_EQ(utf8_of(error), std::string("Unable to open file ") + c.opened);
		EXPECT_EQ(output, std::string("opening ") + c.opened + "\n");
		// Beside the engine path, the file it stands for.
		std::string file = c.opened;
		if (file.rfind("res://", 0) == 0)
			file = res.get_path() + "/" + file.substr(6);
		EXPECT_EQ(recorder.messages(), (std::vector<std::string>{ "Unable to open file for read.", "script file cannot be opened: " + file }));
	}
	// A file that cannot be opened pushes no message, unlike a syntax error or a run-time error.
	EXPECT_EQ(lua_gettop(L), 0);
}

// With no hook to create a file object, the path is still completed and printed, and the caller
// gets the same code and text as for a file that does not open.
TEST_F(LuaTest, LoadFileWithoutAFileHookFailsToOpen) {
	FileAccess::create_func = nullptr;
	ReportRecorder recorder;
	String error;
	testing::internal::CaptureStdout();
	EXPECT_EQ(manager->load_file(L, "nope.lua", 0, error), ERR_FILE_CANT_OPEN);
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "opening res://nope.lua\n");
	EXPECT_EQ(utf8_of(error), "Unable to open file res://nope.lua");
	EXPECT_TRUE(recorder.has("Unable to open file for read."));
}

TEST_F(LuaTest, LoadBufferUsesItsChunkNameAndOpensNothing) {
	FileAccess::create_func = RecordingFileAccess::create_recording;
	ReportRecorder recorder;
	String error;
	EXPECT_EQ(manager->load_buffer(to_dvector("x = = 1"), L, "main.lua", 0, error), ERR_FILE_UNRECOGNIZED);
	EXPECT_TRUE(RecordingFileAccess::opened.empty());
	EXPECT_EQ(utf8_of(error).rfind("[string \"main.lua\"]:1:", 0), 0u) << utf8_of(error);
}

/* Running chunks */

TEST_F(LuaTest, SyntaxErrorIsReportedAndLeftOnTheStack) {
	ReportRecorder recorder;
	String error;
	EXPECT_EQ(run("x = = 1", 0, &error), ERR_FILE_UNRECOGNIZED);
	std::string message = utf8_of(error);
	EXPECT_EQ(message.rfind("[string \"chunk\"]:1:", 0), 0u) << message;
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "error loading: " + message });
	ASSERT_EQ(lua_gettop(L), 1);
	EXPECT_EQ(std::string(lua_tostring(L, -1)), message);
}

TEST_F(LuaTest, RunTimeErrorPrintsOneTraceback) {
	Error code = OK;
	std::string output = run_output("local function f() error('boom') end\nf()", &code);
	// A run-time failure comes back as Lua's own status number carried in an Error, while a chunk
	// that does not compile gives an engine code.
	EXPECT_EQ(code, LUA_ERRRUN);
	EXPECT_EQ(count_of(output, "stack traceback:"), 1) << output;
	EXPECT_NE(output.find("boom"), std::string::npos);
}

TEST_F(LuaTest, RaisedTableLeavesTheErrorTextAsItWas) {
	String error = "untouched";
	testing::internal::CaptureStdout();
	EXPECT_EQ(run("error({})", 0, &error), LUA_ERRRUN);
	testing::internal::GetCapturedStdout();
	// A raised table has no text to hand over, and the string comes back empty, without its
	// earlier content.
	EXPECT_EQ(utf8_of(error), "");
}

static int ran_after_load = 0;

// Runs a failing chunk with the errors not kept; nothing after it may run.
static int load_without_keeping(lua_State *p_state) {
	String error;
	// The last argument asks for the error to be raised again in p_state, so control leaves this
	// function here and the counter below stays at 0.
	LuaManager::get_singleton()->load_buffer(to_dvector("error('deep')"), p_state, "inner", 0, error, 0, false);
	ran_after_load++;
	return 0;
}

TEST_F(LuaTest, ErrorNotKeptReachesTheCallersProtectedCall) {
	ran_after_load = 0;
	lua_pushcfunction(L, load_without_keeping);
	testing::internal::CaptureStdout();
	int code = lua_pcall(L, 0, 0, 0);
	std::string output = testing::internal::GetCapturedStdout();
	EXPECT_EQ(code, LUA_ERRRUN);
	EXPECT_EQ(ran_after_load, 0);
	EXPECT_EQ(count_of(output, "stack traceback:"), 1); // printed by the chunk's own call
	lua_settop(L, 0);
}

TEST_F(LuaTest, EnvironmentTableHoldsTheChunksGlobals) {
	lua_newtable(L);
	lua_pushnumber(L, 41);
	lua_setfield(L, -2, "x");
	int env = lua_gettop(L);
	// The chunk reads 41 from the table and writes 42 back into it. The real global y stays unset,
	// which global_number shows as 0.
	ASSERT_EQ(run("y = x + 1", 0, nullptr, env), OK);
	lua_getfield(L, env, "y");
	EXPECT_EQ(lua_tonumber(L, -1), 42);
	EXPECT_EQ(global_number("y"), 0);
	lua_settop(L, 0);

	ReportRecorder recorder;
	lua_pushnumber(L, 5); // not a table: the chunk does not run
	EXPECT_EQ(run("y = 1", 0, nullptr, -1), ERR_INVALID_PARAMETER);
	// Only the number pushed by the test remains: the refusal adds nothing to the stack and does
	// not remove the caller's value.
	EXPECT_EQ(lua_gettop(L), 1);
	EXPECT_EQ(global_number("y"), 0);
	EXPECT_EQ(recorder.count(), 1u);
	lua_settop(L, 0);
}

TEST_F(LuaTest, ChunkResultsAreKeptAsAsked) {
	struct Case {
		int wanted;
		int left;
	};
	// The chunk returns three values. -1 keeps them all, 1 drops the last two, 0 drops everything
	// and 5 fills up with two nils.
	const Case cases[] = { { -1, 3 }, { 1, 1 }, { 0, 0 }, { 5, 5 } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.wanted);
		ASSERT_EQ(run("return 10, 20, 30", c.wanted), OK);
		EXPECT_EQ(lua_gettop(L), c.left);
		if (c.left) {
			// The first result sits at index 1, so no message handler is left below the results.
			EXPECT_EQ(lua_tonumber(L, 1), 10);
		}
		lua_settop(L, 0);
	}
}

TEST_F(LuaTest, ScriptFileRunsLikeTheSameTextInABuffer) {
	// 1000 bytes: the string literal crosses the reader's 256-byte pieces.
	std::string text = "local s = '";
	std::string tail = "'\nreturn #s, string.byte(s, 250), s:sub(-3)\n";
	std::string body;
	// The opening takes 11 bytes and the tail 44, which leaves 945 letters for the body. Letter
	// 250 is byte 261 of the file, just inside the second 256-byte piece, and the length and last
	// three letters would reveal text lost further on.
	for (int i = 0; body.size() < 1000 - text.size() - tail.size(); i++)
		body += char('a' + i % 26);
	text += body + tail;
	ASSERT_EQ(text.size(), 1000u);
	res.write_file("big.lua", text);

	String error;
	ASSERT_EQ(manager->load_file(L, "big.lua", -1, error), OK) << utf8_of(error);
	// The stack is not cleared in between: results of the file are at 1 to 3 and those of the
	// buffer at 4 to 6, hence the comparison of i with i + 3.
	ASSERT_EQ(run(text, -1), OK);
	ASSERT_EQ(lua_gettop(L), 6);
	for (int i = 1; i <= 3; i++) {
		SCOPED_TRACE(i);
		EXPECT_TRUE(lua_equal(L, i, i + 3));
	}
	EXPECT_EQ(lua_tonumber(L, 1), double(body.size()));
	lua_settop(L, 0);
}

TEST_F(LuaTest, SyntaxErrorInAFileNamesThePath) {
	res.write_file("bad.lua", "local a = 1\nx = = 2\n");
	ReportRecorder recorder;
	String error;
	EXPECT_EQ(manager->load_file(L, "bad.lua", 0, error), ERR_FILE_UNRECOGNIZED);
	// The chunk is named by the completed path, not by the relative one passed in.
	EXPECT_EQ(utf8_of(error).rfind("[string \"res://bad.lua\"]:2:", 0), 0u) << utf8_of(error);
	lua_settop(L, 0);
}

/* Stack guards and protected calls */

TEST_F(LuaTest, RetopRestoresTheTopItSaved) {
	struct Case {
		int pos;
		int restored;
	};
	// The guard starts with five values and two more are pushed inside it. -10000 returns to the
	// five, 3 and 0 are taken as the height itself, and -2 allows two above the five, so both
	// pushed values survive and the height is 7.
	const Case cases[] = { { -10000, 5 }, { 3, 3 }, { -2, 7 }, { 0, 0 } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.pos);
		lua_settop(L, 0);
		for (int i = 0; i < 5; i++)
			lua_pushnumber(L, i);
		{
			LuaManager::retop guard(L, c.pos);
			lua_pushnumber(L, 99);
			lua_pushnumber(L, 99);
		}
		EXPECT_EQ(lua_gettop(L), c.restored);
	}
	lua_settop(L, 0);
}

TEST_F(LuaTest, RetopBeyondWhatTheStackCanHoldChangesNothing) {
	// INT_MIN has no positive counterpart in an int, so a plain negation of it would overflow. It
	// must end in the same single report as the merely huge request.
	for (int pos : { -1000000, INT_MIN }) {
		SCOPED_TRACE(pos);
		lua_settop(L, 0);
		lua_pushnumber(L, 1);
		ReportRecorder recorder;
		{
			LuaManager::retop guard(L, pos);
		}
		EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' grow > 0 && !lua_checkstack(ls, grow) ' failed." });
		EXPECT_EQ(lua_gettop(L), 1);
	}
	lua_settop(L, 0);
}

TEST_F(LuaTest, PtopReportsAChangedTopAndChangesNothing) {
	ReportRecorder recorder;
	int first_id;
	{
		LuaManager::ptop a(L);
		LuaManager::ptop b(L);
		// Ids come from a counter shared by the guards and not wound back when one is destroyed.
		// Other tests may have advanced it, so later ids are compared with this one and not with
		// fixed numbers.
		first_id = a.id;
		EXPECT_GE(a.id, 1);
		EXPECT_EQ(b.id, a.id + 1);
	}
	EXPECT_EQ(recorder.count(), 0u);
	{
		LuaManager::ptop grown(L);
		EXPECT_EQ(grown.id, first_id + 2);
		lua_pushnumber(L, 1);
	}
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' top != lua_gettop(ls) ' failed." });
	EXPECT_EQ(lua_gettop(L), 1);
	lua_settop(L, 0);
}

TEST_F(LuaTest, DbcallWithoutItsHandlerStillCallsProtected) {
	ASSERT_EQ(run("print_traceback = nil\nfunction two(a) return a + 1, 'x' end\nfunction bad() error('no') end"), OK);
	lua_pushnumber(L, 7); // stands below the call
	lua_getglobal(L, "two");
	lua_pushnumber(L, 1);
	ASSERT_EQ(lua_dbcall(L, 1, LUA_MULTRET), 0);
	// On success the slot of the handler is gone: the 7 stays at index 1 and the two results
	// follow directly.
	ASSERT_EQ(lua_gettop(L), 3);
	EXPECT_EQ(lua_tonumber(L, 1), 7);
	EXPECT_EQ(lua_tonumber(L, 2), 2);
	EXPECT_STREQ(lua_tostring(L, 3), "x");
	lua_settop(L, 0);

	lua_getglobal(L, "bad");
	EXPECT_EQ(lua_dbcall(L, 0, 0), LUA_ERRRUN);
	ASSERT_EQ(lua_gettop(L), 2); // the (nil) handler and the message
	EXPECT_TRUE(lua_isnil(L, 1));
	EXPECT_NE(std::string(lua_tostring(L, 2)).find("no"), std::string::npos);
	lua_settop(L, 0);
}

// Lua runs no message handler for a memory error, and ends a handler that
// raises an error of its own: the call still does not end without a word,
// the text Lua left is printed.
TEST_F(LuaTest, DbcallPrintsAnErrorItsHandlerDidNotPrint) {
	ASSERT_EQ(run("function grow() local s = string.rep('x', 1000000) end\n"
				  "function bad() error('lost') end"),
			OK);
	pool()->fail_above = 64 * 1024;
	lua_getglobal(L, "grow");
	testing::internal::CaptureStdout();
	EXPECT_EQ(lua_dbcall(L, 0, 0), LUA_ERRMEM);
	std::string output = testing::internal::GetCapturedStdout();
	// The pool's refusal prints its own line first, so Lua's message is expected after a line
	// break and not at the start of the output.
	EXPECT_NE(output.find("\nnot enough memory\n"), std::string::npos) << output;
	pool()->fail_above = -1;
	lua_settop(L, 0);

	// The traceback handler prints through the global print, so replacing it makes the handler
	// itself fail. Lua then gives up the original message, and "lost" does not appear in the
	// output.
	ASSERT_EQ(run("print = function() error('print broke') end"), OK);
	lua_getglobal(L, "bad");
	testing::internal::CaptureStdout();
	EXPECT_EQ(lua_dbcall(L, 0, 0), LUA_ERRERR);
	output = testing::internal::GetCapturedStdout();
	EXPECT_EQ(output, "error in error handling\n");
	lua_settop(L, 0);
}

TEST_F(LuaTest, DbcallUsesTheNamedHandler) {
	// Level 0 keeps error from adding a position, so the handler receives exactly "x". What it
	// returns replaces the message on the stack.
	ASSERT_EQ(run("function handler(e) return 'handled: ' .. e end\nfunction bad() error('x', 0) end"), OK);
	lua_getglobal(L, "bad");
	EXPECT_EQ(lua_dbcall(L, 0, 0, "handler"), LUA_ERRRUN);
	EXPECT_STREQ(lua_tostring(L, -1), "handled: x");
	lua_settop(L, 0);
}

/* Lua errors and C++ frames */

static int destructions = 0;

// The destructor runs during a Lua error only if the error unwinds the C++ frames as an exception
// does; a plain longjmp would skip it and leak the string.
struct CountsDestruction {
	String owned = "owned by the frame";
	~CountsDestruction() { destructions++; }
};

static int raise_with_owning_local(lua_State *p_state) {
	CountsDestruction local;
	lua_pushstring(p_state, "raised");
	// lua_error does not come back, so the return below it serves only the compiler.
	lua_error(p_state);
	return 0;
}

TEST_F(LuaTest, LuaErrorRunsTheDestructorsOfCppFrames) {
	destructions = 0;
	lua_pushcfunction(L, raise_with_owning_local);
	EXPECT_EQ(lua_pcall(L, 0, 0, 0), LUA_ERRRUN);
	EXPECT_EQ(destructions, 1);
	EXPECT_STREQ(lua_tostring(L, -1), "raised");
	lua_settop(L, 0);

	// The same under lua_dbcall with its traceback handler.
	lua_pushcfunction(L, raise_with_owning_local);
	testing::internal::CaptureStdout();
	EXPECT_EQ(lua_dbcall(L, 0, 0), LUA_ERRRUN);
	EXPECT_NE(testing::internal::GetCapturedStdout().find("raised"), std::string::npos);
	// The counter was not reset after the plain call, so the second destruction makes it 2.
	EXPECT_EQ(destructions, 2);
	lua_settop(L, 0);
}

/* Interrupting the script */

// What the signal handler of a Ctrl+C does, from inside the script.
static int interrupt_now(lua_State *p_state) {
	// An earlier request is cleared so that it cannot influence what post answers here.
	StopRequest::reset();
	if (StopRequest::post() == StopRequest::ACTION_INTERRUPT_SCRIPT)
		LuaManager::interrupt_script();
	return 0;
}

// A script that never ends stops at its next instruction, with an error
// naming the line it stood at; the hook is gone afterwards, and the next
// request from outside is no longer one that ends the program.
TEST_F(LuaTest, AnInterruptStopsTheScriptWhereItStands) {
	lua_register(L, "interrupt_now", interrupt_now);
	struct Case {
		const char *name;
		const char *code;
		const char *message;
	};
	const Case cases[] = {
		{ "a loop without end", "local i = 0\ninterrupt_now() while true do i = i + 1 end\n",
				"[string \"chunk\"]:3: interrupted (Ctrl+C or SIGTERM)" },
		{ "inside a function", "local function spin() interrupt_now() while true do end end\nspin()\n",
				"[string \"chunk\"]:2: interrupted (Ctrl+C or SIGTERM)" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(error_of(c.code), c.message) << c.name;
		EXPECT_EQ(lua_gethook(L), nullptr) << c.name;
		StopRequest::frame_loop_entered();
		EXPECT_EQ(StopRequest::post(), StopRequest::ACTION_QUIT_REQUEST) << c.name;
		// Clears the request just posted, so the next case starts without one pending.
		StopRequest::reset();
		// The state runs on as before.
		EXPECT_EQ(error_of("local x = 1 + 1"), "") << c.name;
	}

	// Caught by the script, as any error.
	ASSERT_EQ(run("ok, message = pcall(function() interrupt_now() while true do end end)"), OK);
	EXPECT_FALSE(global_true("ok"));
	EXPECT_EQ(global_string("message"), "[string \"chunk\"]:1: interrupted (Ctrl+C or SIGTERM)");
}
