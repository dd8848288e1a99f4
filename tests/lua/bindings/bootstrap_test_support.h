// Test support for the class model, the bootstrap script and the signal
// adapters: a state as start-up makes it (the generated interface, the
// embedded class.lua and globals.lua, and the signal handler creator the
// registration installs), with an IAPI_Persist, where "IAPIData" is
// registered, as the slot owner of the objects scripts hold.
#pragma once

#include <initializer_list>
#include <string>

#include "tests/lua/lua_test_support.h"

class IAPI_Persist;

class BootstrapTest : public LuaTest {
protected:
	IAPI_Persist *persist = nullptr;

	void SetUp() override;
	// Closes the state before the slot owner goes.
	void TearDown() override;

	// The value of the Lua expression p_expr as text: Lua's own text of a
	// number or string, "nil", "true", "false", or the type of anything
	// else. An expression that raises fails the test.
	std::string eval(const std::string &p_expr);
	// Runs p_code, which must not raise, and returns what it printed.
	std::string output_of(const std::string &p_code);

	// One case of a table: its script runs (it must not raise), then its
	// expression must give the text want (see eval).
	struct ScriptCase {
		const char *name;
		const char *script;
		const char *expr;
		const char *want;
	};
	// Checks each case in turn, each script preceded by p_before.
	void expect_cases(std::initializer_list<ScriptCase> p_cases, const std::string &p_before = "");

	// Pushes the engine signal at p_signal under p_type, a registered signal
	// type name, as the global `sig`; never owned by Lua.
	void set_signal(void *p_signal, const char *p_type);
};

// A bootstrap state in which scripts may make a scene main loop (with new:
// the script's to free) over the basic broad phase. The loop goes before the
// state, as it would at the end of a game: the bodies and nodes the script
// still holds outlive their world.
class SceneLoopTest : public BootstrapTest {
protected:
	void SetUp() override;
	void TearDown() override;
};
