/*
 * Checks the functions and methods that scripts call on the engine: bitwise operations, object
 * calls, script loading, text conversion, kept references and signal disconnection. The fixture
 * publishes a C++ object and a signal as the globals obj and sig; a test then runs Lua source
 * against them and compares the answers, as text, with what it expects. Where a call should reach
 * C++, the test also looks at what Callee, ChangeLog or the signal's listener recorded. The last
 * test feeds wrong arguments to many of the same functions and checks that none of those calls got
 * through.
 */
#include <gtest/gtest.h>

#include "fileio/iapi_data.h"
#include "lua/lua_variant.h"
#include "tests/lua/script_test_support.h"
#include "tests/support/report_recorder.h"

#include <tolua++.h>

namespace {

// An object that records the calls it is given by name.
class Callee : public IAPIData {
public:
	// Runs parallel to params: entry i of both describes the same call.
	std::vector<std::string> methods;
	std::vector<std::vector<std::string>> params; // each as Variant text

	Variant call(String p_method, const List<Variant> &p_params) override {
		methods.push_back(utf8_of(p_method));
		std::vector<std::string> texts;
		// The type number follows the text, because text alone could not tell the number 1 ("1:3")
		// from the string '1' ("1:4").
		for (int i = 0; i < p_params.size(); i++)
			texts.push_back(utf8_of(p_params[i].get_string()) + ":" + std::to_string(p_params[i].get_type()));
		params.push_back(texts);
		return Variant(String("done"));
	}
};

// Keeps the paths property_changed_signal was emitted with.
class ChangeLog : public SignalTarget {
public:
	std::vector<std::string> paths;
	void changed(const String &p_path) { paths.push_back(utf8_of(p_path)); }
};

class ScriptFunctionsTest : public ScriptTest {
protected:
	Callee callee;
	IntSignal signal;

	void SetUp() override {
		ScriptTest::SetUp();
		// Lua gets pointers to the fixture's own members, so what a script does to obj and sig
		// shows up in callee and signal.
		set_global_usertype("obj", &callee, "IAPI");
		set_global_usertype("sig", &signal, INT_SIGNAL_TYPE);
	}

	// The results of the Lua expression list p_call, each through tostring,
	// joined with "|".
	std::string results_of(const std::string &p_call) {
		// select('#') counts nil results too, which the # operator cannot do reliably, and
		// tostring comes before table.concat because concat raises on nil. The results 0, 1,
		// 'two', nil, 4 give n = 5 and the text "0|1|two|nil|4"; no results give "".
		EXPECT_EQ(run("local function pack(...) return select('#', ...), { ... } end\n"
					  "local n, r = pack(" + p_call + ")\n"
					  "for i = 1, n do r[i] = tostring(r[i]) end\n"
					  "text = table.concat(r, '|', 1, n)"),
				OK);
		return global_string("text");
	}
};

/* Bitwise operations */

TEST_F(ScriptFunctionsTest, BitwiseOperationsWorkOnTheLow32Bits) {
	struct Case {
		const char *call;
		const char *result;
	};
	// Fractions are cut toward zero (-1.7 gives -1), the low 32 bits are kept and then read as
	// signed. So 4294967301, which is 2^32 + 5, gives 5, and 2147483648, which is 2^31, gives
	// -2147483648. -2^62 is a multiple of 2^32 and adds nothing to the low bits, which leaves 3 *
	// 2^10 = 3072. Without arguments bw_and answers with all bits set (-1) and bw_or with none
	// (0). NaN, the infinities and 2^63 count as 0.
	const Case cases[] = {
		{ "bw_and(0xFF00, 0x0FF0)", "3840" },
		{ "bw_or(2147483648)", "-2147483648" },
		{ "bw_and(4294967301)", "5" },
		{ "bw_or(-0.5)", "0" },
		{ "bw_or(-1.7)", "-1" },
		{ "bw_and(4294967295)", "-1" },
		{ "bw_and()", "-1" },
		{ "bw_or()", "0" },
		{ "bw_or(12, 10)", "14" },
		{ "bw_and('12', 10)", "8" },
		{ "bw_or(0/0)", "0" },
		{ "bw_and(1/0)", "0" },
		{ "bw_or(-1/0)", "0" },
		{ "bw_or(2^63)", "0" }, // beyond 64 bits
		{ "bw_or(2^53 + 2)", "2" },
		{ "bw_or(-2^62 + 3 * 2^10)", "3072" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.call);
		EXPECT_EQ(results_of(c.call), c.result);
	}
	// A numeric string such as '12' above is accepted as a number; a table is not, and the error
	// gives its position in the argument list.
	std::string error = error_of("bw_or(1, {})");
	EXPECT_NE(error.find(":2: bad argument #2 to 'bw_or' (number expected, got table)"), std::string::npos) << error;
}

/* Object methods */

TEST_F(ScriptFunctionsTest, CallPassesTheArgumentsAsVariants) {
	EXPECT_EQ(results_of("obj:call('set_name', 'x')"), "done");
	EXPECT_EQ(results_of("obj:call('many', 1, true, {2, 'y'})"), "done");
	EXPECT_EQ(results_of("obj:call('none')"), "done");
	std::vector<std::string> methods = { "set_name", "many", "none" };
	EXPECT_EQ(callee.methods, methods);
	// Neither the object nor the method name is among the parameters. The table arrives as a
	// single array value, and a call without further arguments gives an empty list, not a missing
	// entry.
	std::vector<std::vector<std::string>> params = {
		{ "x:4" },
		{ "1:3", "true:1", "(2, y):24" },
		{},
	};
	EXPECT_EQ(callee.params, params);
}

TEST_F(ScriptFunctionsTest, CallChangedSignalEmitsThePath) {
	ChangeLog log;
	// A C++ listener on the object's own signal shows that the script's call really emits it, once
	// per call and in order.
	callee.property_changed_signal.connect(Method1<const String &>(&log, &ChangeLog::changed));
	ASSERT_EQ(run("obj:call_changed_signal('p') obj:call_changed_signal('a/b')"), OK);
	EXPECT_EQ(log.paths, (std::vector<std::string>{ "p", "a/b" }));
}

/* Loading scripts */

TEST_F(ScriptFunctionsTest, LoadFileAndLoadBufferAnswerWithCodes) {
	struct Case {
		const char *what;
		const char *text;
		// The first result is the code, 0 for success, followed by whatever the chunk returned.
		// After a run-time error the code is 2 and the caller's text takes the place of 'boom'.
		const char *results; // "|" between the results' texts
	};
	const Case cases[] = {
		{ "no results", "x = 1", "0" },
		{ "all results", "return 1, 'two', nil, 4", "0|1|two|nil|4" },
		{ "run-time error: the caller's text", "error('boom')", "2|caller text" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		res.write_file("case.lua", c.text);
		DVector<Uint8> buffer = to_dvector(std::string(c.text));
		// Set anew on each turn, since the vector it points to lives only for one turn of the
		// loop.
		set_global_usertype("buffer", &buffer, "DVector<Uint8>");
		testing::internal::CaptureStdout();
		EXPECT_EQ(results_of("LuaManager:get_singleton():load_file('case.lua', 1, 'caller text')"), c.results);
		EXPECT_EQ(results_of("LuaManager:get_singleton():load_buffer(buffer, 'case', 1, 'caller text')"), c.results);
		std::string output = testing::internal::GetCapturedStdout();
		// A run-time error's traceback is printed once per form.
		EXPECT_EQ(count_of(output, "stack traceback:"), std::string(c.text).find("error") == 0 ? 2 : 0);
		// Neither form may leave anything on the stack, even after a run-time error.
		EXPECT_EQ(lua_gettop(L), 0);
	}
}

TEST_F(ScriptFunctionsTest, LoadFailuresAreAnsweredNotRaised) {
	ReportRecorder recorder;
	testing::internal::CaptureStdout();
	EXPECT_EQ(results_of("LuaManager:get_singleton():load_file('missing.lua', 1, '')"), "12|Unable to open file res://missing.lua");
	testing::internal::GetCapturedStdout();

	res.write_file("bad.lua", "x = = 1");
	std::string answer = results_of("LuaManager:get_singleton():load_file('bad.lua', 1, '')");
	// rfind with position 0 can match only at the start, so this is a prefix test: the code, the
	// chunk name and the line are fixed, while the parser's wording after them is free.
	EXPECT_EQ(answer.rfind("15|[string \"res://bad.lua\"]:1:", 0), 0u) << answer;

	DVector<Uint8> buffer = to_dvector(std::string("x = = 1"));
	set_global_usertype("buffer", &buffer, "DVector<Uint8>");
	answer = results_of("LuaManager:get_singleton():load_buffer(buffer, 'named', 1, '')");
	// For a buffer the chunk name in the message is the name the caller passed, here 'named'.
	EXPECT_EQ(answer.rfind("15|[string \"named\"]:1:", 0), 0u) << answer;
}

TEST_F(ScriptFunctionsTest, EnvironmentTableReceivesTheChunksGlobals) {
	res.write_file("env.lua", "y = 5");
	DVector<Uint8> buffer = to_dvector(std::string("z = 6"));
	set_global_usertype("buffer", &buffer, "DVector<Uint8>");
	ASSERT_EQ(run("local m = LuaManager:get_singleton()\n"
				  "e1, e2 = {}, {}\n"
				  "r1 = m:load_file('env.lua', 1, '', e1)\n"
				  "r2 = m:load_buffer(buffer, 'env', 1, '', e2, true)\n"
				  "text = r1 .. r2 .. e1.y .. e2.z .. tostring(y) .. tostring(z)"),
			OK);
	// Two codes of 0, then 5 and 6 read from the two environment tables, then nil twice, because
	// neither y nor z reached the real globals.
	EXPECT_EQ(global_string("text"), "0056nilnil");
}

/* Values */

TEST_F(ScriptFunctionsTest, VariantTostringGivesVariantText) {
	Variant numbers(Variant::INT_ARRAY, 3);
	numbers.array_set_int(0, 1);
	numbers.array_set_int(1, -2);
	numbers.array_set_int(2, 30);
	push_variant(numbers, L);
	lua_setglobal(L, "numbers");

	struct Case {
		const char *expression;
		// A std::string, not a pointer, because some expected texts are temporaries from utf8_of
		// that would be gone before the loop reads them.
		std::string text;
	};
	// The text of a table, function or coroutine contains its address, so these are compared with
	// old_tostring inside Lua. The other values must read as their Variant text does, and a
	// missing argument reads as nil, where Lua's stock tostring would raise an error.
	const Case cases[] = {
		{ "variant_tostring(t) == old_tostring(t)", "true" },
		{ "variant_tostring(print) == old_tostring(print)", "true" },
		{ "variant_tostring(co) == old_tostring(co)", "true" },
		{ "variant_tostring(nil)", "nil" },
		{ "variant_tostring()", "nil" },
		{ "variant_tostring('h\xC3\xA9llo')", "h\xC3\xA9llo" },
		{ "variant_tostring(true)", utf8_of(Variant(true).get_string()) },
		{ "variant_tostring(2.5)", utf8_of(Variant(2.5).get_string()) },
		{ "variant_tostring(numbers)", utf8_of(numbers.get_string()) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.expression);
		// The wrapping function makes t and co locals, so that both sides of a comparison see the
		// same object.
		EXPECT_EQ(results_of(std::string("(function() local t, co = {}, coroutine.create(function() end) return ") + c.expression + " end)()"), c.text);
	}
}

TEST_F(ScriptFunctionsTest, GetRegistryIsTheRegistry) {
	EXPECT_EQ(results_of("get_registry() == debug.getregistry()"), "true");
}

TEST_F(ScriptFunctionsTest, TakeRefKeepsOneValue) {
	// Has to run before the first take_ref, while nothing is kept yet.
	EXPECT_EQ(results_of("use_ref()"), "nil");

	testing::internal::CaptureStdout();
	// The scan finds the registry key under which t1 is kept. It must come before the second take,
	// which releases that key. The output below is a single "unref" line with this key, so the
	// first take, with nothing to release, printed nothing.
	ASSERT_EQ(run("t1, t2 = { name = 't1' }, { name = 't2' }\n"
				  "take_ref(t1)\n"
				  "for k, v in pairs(get_registry()) do if v == t1 then ref1 = k end end\n"
				  "take_ref(t2)\n"
				  "kept = use_ref().name"),
			OK);
	std::string output = testing::internal::GetCapturedStdout();
	EXPECT_EQ(output, "unref " + global_string("ref1") + "\n");
	EXPECT_EQ(global_string("kept"), "t2");

	// Nothing is kept as nil (reference -1), which the next take releases.
	testing::internal::CaptureStdout();
	// This take releases t2's reference; its output is captured only to be dropped.
	ASSERT_EQ(run("take_ref()"), OK);
	testing::internal::GetCapturedStdout();
	EXPECT_EQ(results_of("use_ref()"), "nil");
	testing::internal::CaptureStdout();
	ASSERT_EQ(run("take_ref(1)"), OK);
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "unref -1\n");
	EXPECT_EQ(results_of("use_ref()"), "1");
}

TEST_F(ScriptFunctionsTest, KeptReferenceBelongsToItsState) {
	ASSERT_EQ(run("take_ref({})"), OK);
	// The first state already keeps a value. If the kept reference were shared between states, the
	// take in the second one would print an "unref" line for a key of the wrong registry.
	lua_State *other = LuaManager::create_lua_state();
	ASSERT_NE(other, nullptr);
	testing::internal::CaptureStdout();
	ASSERT_EQ(luaL_dostring(other, "take_ref('x') kept = use_ref()"), 0);
	std::string output = testing::internal::GetCapturedStdout();
	EXPECT_EQ(output, ""); // nothing was kept in this state yet
	lua_getglobal(other, "kept");
	EXPECT_STREQ(lua_tostring(other, -1), "x");
	lua_close(other);
}

/* Signals */

TEST_F(ScriptFunctionsTest, DisconnectByIdStopsTheConnection) {
	LuaSignalHandler *handler = LuaSignalHandler::create();
	ASSERT_EQ(run("hits = 0 function on_value(v) hits = hits + v end"), OK);
	lua_getglobal(L, "on_value");
	int id = handler->connect_signal(L, &signal, INT_SIGNAL_TYPE, -1);
	lua_pop(L, 1);
	// The id reaches the script as a plain Lua number, the form in which global_disconnect_signal
	// takes it.
	lua_pushnumber(L, id);
	lua_setglobal(L, "id");

	signal.call(1);
	ASSERT_EQ(run("global_disconnect_signal(sig, id)"), OK);
	signal.call(10);
	// The first emission adds 1; had the connection survived, the second would make it 11.
	EXPECT_EQ(global_number("hits"), 1);
	EXPECT_EQ(slot_counts(), 0);
	pool_delete(handler);
}

/* Bad input */

TEST_F(ScriptFunctionsTest, BadArgumentsRaiseAndChangeNothing) {
	struct Case {
		const char *call;
		// Searched for anywhere in the message, so a case need not spell out what stands before or
		// after it.
		const char *error; // in the error text
	};
	// The object counts as argument #1 in method calls, so the function in obj:call('f',
	// function() end) is #3. 2^40 lies beyond a 32-bit id, and its low 32 bits are all zero: cut
	// down to them it would pass for id 0. Each bad signal or id given to global_disconnect_signal
	// ends in the same message.
	const Case cases[] = {
		{ "obj:call('f', function() end)", "error in function 'call'.\n     argument #3 is 'function'; 'Variant' expected." },
		{ "obj:call('f', 1, coroutine.create(function() end))", "argument #4 is 'thread'; 'Variant' expected." },
		{ "obj:call({})", "argument #2 is 'table'; 'string' expected." },
		{ "obj.call(sig, 'f')", "argument #1 is 'Signal<Method1<int> >'; 'IAPI' expected." },
		{ "IAPI.call(nil, 'f')", "invalid 'self' in function 'call'" },
		{ "obj:call_changed_signal()", "error in function 'call_changed_signal'.\n     argument #2 is '[no object]'; 'string' expected." },
		{ "obj:call_changed_signal('p', 1)", "argument #3 is 'number'; '[no object]' expected." },
		{ "IAPI.call_changed_signal(nil, 'p')", "invalid 'self' in function 'IAPI_call_changed_signal'" },
		{ "LuaManager:get_singleton():load_file('a.lua', 1, '', {}, 5)", "error in function 'load_file'.\n     argument #6 is 'number'; '[no object]' expected." },
		{ "LuaManager:get_singleton():load_file('a.lua', 'one', '')", "argument #3 is 'string'; 'number' expected." },
		{ "LuaManager.load_file(nil, 'a.lua', 1, '')", "invalid 'self' in function 'load_file'" },
		{ "LuaManager:get_singleton():load_buffer(nil, 'c', 1, '')", "error in function 'load_buffer'.\n     argument #2 is 'nil'; 'value' expected." },
		{ "LuaManager:get_singleton():load_buffer({}, 'c', 1, '')", "argument #2 is 'table'; 'const DVector<Uint8>' expected." },
		{ "LuaManager:get_singleton():load_buffer(buffer, 'c', 1, '', {}, true, 8)", "argument #8 is 'number'; '[no object]' expected." },
		{ "LuaManager:get_singleton():load_buffer(buffer, 'c', 1, '', {}, 7)", "argument #7 is 'number'; 'boolean' expected." },
		{ "LuaManager.load_buffer(nil, buffer, 'c', 1, '')", "invalid 'self' in function 'load_buffer'" },
		{ "get_registry(1)", "error in function 'get_registry'.\n     argument #1 is 'number'; '[no object]' expected." },
		{ "take_ref(1, 2)", "error in function 'take_ref'.\n     argument #2 is 'number'; '[no object]' expected." },
		{ "use_ref(1)", "error in function 'use_ref'.\n     argument #1 is 'number'; '[no object]' expected." },
		{ "global_disconnect_signal(sig, -1)", "Invalid parameters to SignalBase::disconnect" },
		{ "global_disconnect_signal(sig)", "Invalid parameters to SignalBase::disconnect" },
		{ "global_disconnect_signal(sig, 2^40)", "Invalid parameters to SignalBase::disconnect" },
		{ "global_disconnect_signal(nil, 0)", "Invalid parameters to SignalBase::disconnect" },
		{ "global_disconnect_signal({}, 0)", "Invalid parameters to SignalBase::disconnect" },
		{ "global_disconnect_signal(io.stdout, 0)", "Invalid parameters to SignalBase::disconnect" },
		{ "global_disconnect_signal(obj, 0)", "Invalid parameters to SignalBase::disconnect" },
	};
	// If a load_buffer case ran this chunk despite its bad argument, the global loaded would give
	// it away below.
	DVector<Uint8> buffer = to_dvector(std::string("loaded = true"));
	set_global_usertype("buffer", &buffer, "DVector<Uint8>");
	ChangeLog log;
	callee.property_changed_signal.connect(Method1<const String &>(&log, &ChangeLog::changed));
	for (const Case &c : cases) {
		SCOPED_TRACE(c.call);
		std::string error = error_of(c.call);
		EXPECT_NE(error.find(c.error), std::string::npos) << error;
	}
	// Checked once after all the cases: the arguments have to be refused before the method is
	// called, the signal emitted or the chunk run.
	EXPECT_TRUE(callee.methods.empty());
	EXPECT_TRUE(log.paths.empty());
	lua_getglobal(L, "loaded");
	EXPECT_TRUE(lua_isnil(L, -1));
	lua_pop(L, 1);
}

} // namespace
