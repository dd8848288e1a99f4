/*
 * Lets tests connect a script value to an engine signal and see when Lua lets go of a value. SetUp
 * needs the state made by the base fixture before it can run its script, and TearDown removes the
 * handler creator before that fixture ends.
 */
#include "tests/lua/script_test_support.h"

#include "lua/lua_manager.h"

#include <tolua++.h>

const char *const INT_SIGNAL_TYPE = "Signal<Method1<int> >";

int TestSignalHandler::created = 0;
int TestSignalHandler::destroyed = 0;

LuaSignalHandler *TestSignalHandler::create_test() {
	return pool_new(TestSignalHandler);
}

void TestSignalHandler::lua_slot_call_int(int p_value, LuaSlot p_slot) {
	lua_State *state = p_slot.get_state();
	int top = lua_gettop(state);
	p_slot.push();
	lua_pushnumber(state, p_value);
	lua_dbcall(state, 1, 0);
	// A failed lua_dbcall leaves its handler and the message behind, so the saved top is restored
	// whatever the outcome.
	lua_settop(state, top);
}

int TestSignalHandler::connect_typed(void *p_signal, const String &p_type, LuaSlot p_slot) {
	// The name is the only check on p_signal before the cast; another type gets -1 and is left
	// untouched.
	if (p_type != INT_SIGNAL_TYPE)
		return -1;
	Method2<int, LuaSlot> adapter(this, &TestSignalHandler::lua_slot_call_int);
	return static_cast<IntSignal *>(p_signal)->connect(Method1<int>(adapter, p_slot));
}

void ScriptTest::SetUp() {
	LuaTest::SetUp();
	TestSignalHandler::created = 0;
	TestSignalHandler::destroyed = 0;
	LuaSignalHandler::create_func = TestSignalHandler::create_test;
	ASSERT_EQ(run("finalize_calls = 0\n"
				  "class = { finalize = function(instance)\n"
				  "	finalize_calls = finalize_calls + 1\n"
				  "	for key, value in pairs(watched) do\n"
				  "		if value == instance then finalized = key end\n"
				  "	end\n"
				  "end }\n"
				  "watched = setmetatable({}, { __mode = 'v' })\n"),
			OK);
}

void ScriptTest::TearDown() {
	LuaSignalHandler::create_func = nullptr;
	LuaTest::TearDown();
}

void ScriptTest::set_global_usertype(const char *p_name, void *p_value, const char *p_type) {
	tolua_pushusertype(L, p_value, p_type);
	lua_setglobal(L, p_name);
}

bool ScriptTest::collected(const char *p_key) {
	lua_gc(L, LUA_GCCOLLECT, 0);
	lua_getglobal(L, "watched");
	lua_getfield(L, -1, p_key);
	// A key that was never stored also reads as nil, so store the value first.
	bool gone = lua_isnil(L, -1);
	lua_pop(L, 2);
	return gone;
}

int ScriptTest::slot_counts() {
	return int(pool()->slot_counts.size());
}
