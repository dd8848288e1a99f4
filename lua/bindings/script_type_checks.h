// tolua++'s argument checks, answered from a cache when they can be.
//
// tolua_isusertype finds a userdata's type name through its metatable and
// compares texts, and for a base class or a const type ("const Vector3")
// looks the name up again in the table of supertypes: strings pushed,
// hashed and compared on every argument of every call. tolua_isusertable
// does the same for a class table. Yet in one state the answer for a given
// metatable (or class table) never changes: the registry maps it to its
// name, and a class's supertypes are set when it is registered and only
// ever added to. So each check site in the generated code keeps the last
// table it accepted, with the serial of its state (lua_state_memory.h), and
// accepts that same table again at the cost of a pointer comparison. Any
// other value, including a dead reference (whose metatable is another one)
// and values of a state without a serial, goes to tolua++'s own check, whose
// answer, message included, is the one scripts get.
//
// A cache belongs to one thread: bound objects belong to the thread of
// their state.
#pragma once

#include "types/typedefs.h"

struct lua_State;
struct tolua_Error;

struct ScriptTypeCache {
	Uint64 state = 0; // serial of the state the table belongs to; 0: empty
	const void *table = nullptr; // a metatable or class table accepted there
};

// tolua_isusertype and tolua_isusertable with the site's cache.
int script_isusertype(lua_State *p_state, int p_index, const char *p_type, int p_default, tolua_Error *r_error, ScriptTypeCache &p_cache);
int script_isusertable(lua_State *p_state, int p_index, const char *p_type, int p_default, tolua_Error *r_error, ScriptTypeCache &p_cache);

// One cache per place the macro is written (each lambda is a type of its
// own, with its own static).
#define SCRIPT_TYPE_CACHE() ([]() -> ScriptTypeCache & { static thread_local ScriptTypeCache cache; return cache; }())
