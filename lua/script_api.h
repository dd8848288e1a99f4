// The hook through which a fresh interpreter state gets the script
// interface.
//
// The interface (lua/bindings, library lua_bindings) binds every subsystem,
// so it sits above all of them, while the interpreter host sits below the
// scene, whose nodes run scripts. The host therefore reaches the interface
// only through this hook: start-up fills it before it makes the LuaManager,
// and so does every test that needs the interface. lua_runtime never links
// lua_bindings.
#pragma once

struct lua_State;

// register_script_api of the generated interface: registers everything on a
// fresh state and returns 1.
typedef int (*RegisterScriptApiFunc)(lua_State *p_state);

// Called by LuaManager::create_lua_state once per state, after the standard
// libraries are open. While it is null, a state gets the libraries alone.
extern RegisterScriptApiFunc register_script_api_func;
