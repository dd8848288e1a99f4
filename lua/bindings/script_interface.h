// The script interface as start-up and tests reach it: the open function of
// the whole interface, which start-up stores in register_script_api_func
// (lua/script_api.h) before it makes the LuaManager.
#pragma once

struct lua_State;

// The binary version of the game's stored data, as scripts read it.
enum {
	CORV_BINARY_VERSION = 1
};

// One tolua_usertype for each type name the interface uses; every name then
// also exists with "const " in front.
void register_script_types(lua_State *p_state);

// Registers every module, class, function, variable, array and constant on a
// fresh state (whose standard libraries are open), runs the embedded
// scripts and creates the registry table "tolua_irefbox". Returns 1.
int register_script_api(lua_State *p_state);
