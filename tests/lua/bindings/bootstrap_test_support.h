// Test support for the class model, the bootstrap script and the signal
// adapters: a state as start-up makes it (the generated interface, the
// embedded class.lua and globals.lua, and the signal handler creator the
// registration installs), with an IAPI_Persist, where "IAPIData" is
// registered, as the slot owner of the objects scripts hold.
#pragma once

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
};
