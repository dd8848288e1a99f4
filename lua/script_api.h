// The registration of the script interface on a fresh interpreter state.
//
// It opens tolua++, registers the types that engine values cross into Lua
// as ("Variant", the math types, "Image", "IObj" and the handle box
// "IRef<IObj>"; the copies Lua owns go back to the static pool through their
// collectors), creates the registry table "tolua_irefbox" (weak keys) in
// which pushed engine objects keep their handle boxes, and runs the
// bootstrap chunk that defines the message handler `print_traceback` and
// the script `require` with its cache `_global_scripts`.
//
// The script `require` (name, fresh environment, force) loads files only:
// the name is taken below "res://" unless it is absolute ("/x", "C:x") or a
// resource path already, a cached result is returned unless force is true,
// and otherwise the file runs through LuaManager::load_file with the errors
// kept. It returns the script's first result (cached, or true when there is
// none), or the reason it could not load ("Unable to open file ...", the
// compile message), or "" after a run-time error whose traceback is printed.
#pragma once

struct lua_State;

// Runs once per state, after the standard libraries are open. Returns 1.
int register_script_api(lua_State *p_state);
