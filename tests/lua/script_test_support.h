// Test support for the pieces through which engine code and scripts reach
// each other: a signal handler that knows one signature, the fixture that
// installs it as the handler creator and gives the state a table of weakly
// watched values and a stand-in `class`, whose finalize counts its calls in
// `finalize_calls` and sets `finalized` to the key under which its argument
// is watched.
#pragma once

#include "lua/lua_signal_handler.h"
#include "tests/lua/lua_test_support.h"
#include "types/signals/signals.h"

// The one signal type the test handler knows, by its registered script name.
typedef Signal<Method1<int>> IntSignal;
extern const char *const INT_SIGNAL_TYPE; // "Signal<Method1<int> >"

// Connects "Signal<Method1<int> >" through Bind1to2: each emission calls the
// slot's value with the emitted number, protected, under "print_traceback".
class TestSignalHandler : public LuaSignalHandler {
public:
	static int created;
	static int destroyed;
	static LuaSignalHandler *create_test();

	void lua_slot_call_int(int p_value, LuaSlot p_slot);
	int connect_typed(void *p_signal, const String &p_type, LuaSlot p_slot) override;

	TestSignalHandler() { created++; }
	~TestSignalHandler() override { destroyed++; }
};

class ScriptTest : public LuaTest {
protected:
	void SetUp() override;
	void TearDown() override;

	// Pushes p_value (by pointer, never owned by Lua) under p_type and stores
	// it as the global p_name.
	void set_global_usertype(const char *p_name, void *p_value, const char *p_type);
	// After a full collection: is the value stored as watched[p_key] gone?
	bool collected(const char *p_key);
	// Live count blocks of script slots.
	int slot_counts();
};
