// Test support for scripts attached to engine objects and for script-defined
// types: the bootstrap fixture with settings (the script-path check needs
// them, with "res://" in the test's temporary folder), "ScriptLua"
// registered as start-up's manager registers it, and a global table
// `events` that test scripts append to (through _G: a script runs in a
// fresh environment).
#pragma once

#include <string>

#include "lua/script_lua.h"
#include "tests/lua/bindings/bootstrap_test_support.h"

class GlobalVars;

class ScriptObjectTest : public BootstrapTest {
protected:
	GlobalVars *vars = nullptr;

	void SetUp() override;
	// The manager (and with it the type factory, whose references live in
	// the state) goes before the state is closed.
	void TearDown() override;

	// A new ScriptLua through the registry, as stored scenes make them.
	IRef<ScriptLua> new_script();
	// A new script loaded from p_file, which must load.
	IRef<ScriptLua> loaded_script(const std::string &p_file);
	// A new IAPIData: an owner with a bound class.
	IAPIRef new_owner();
	// `events` joined with ",", and emptied.
	std::string take_events();
	// Collects until engine objects that only Lua held are released.
	void collect();
};
