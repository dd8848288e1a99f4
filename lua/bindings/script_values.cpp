#include "lua/bindings/script_values.h"

#include <string>

#include "lua/bindings/dead_references.h"
#include "lua/lua_kept_values.h"

#include <lua.hpp>
#include <tolua++.h>

// The finalizer of a class whose kept values have a destructor. Upvalue 1:
// tolua++'s own, for every other value.
static int collect_value(lua_State *p_state) {
	if (!script_kept_value(p_state, 1)) {
		lua_pushvalue(p_state, lua_upvalueindex(1));
		lua_insert(p_state, 1);
		lua_call(p_state, lua_gettop(p_state) - 1, 0);
		return 0;
	}
	// Dead first, as a collected value of a block of its own ends: should a
	// finalizer bring the userdata back, it is a dead reference.
	script_kill_value(p_state, 1);
	script_destroy_kept_value(p_state, 1);
	return 0;
}

// tolua.takeownership of a kept value: Lua owns it already, and its address
// must not enter the table of owned values, which would outlive it. The
// answer is tolua++'s for a value Lua owns. Upvalue 1: tolua++'s function.
static int take_ownership(lua_State *p_state) {
	if (script_kept_value(p_state, 1)) {
		lua_gc(p_state, LUA_GCCOLLECT, 0);
		lua_pushboolean(p_state, 0);
		return 1;
	}
	lua_pushvalue(p_state, lua_upvalueindex(1));
	lua_insert(p_state, 1);
	lua_call(p_state, lua_gettop(p_state) - 1, LUA_MULTRET);
	return lua_gettop(p_state);
}

static void guard_take_ownership(lua_State *p_state) {
	lua_getglobal(p_state, "tolua");
	if (lua_istable(p_state, -1)) {
		lua_getfield(p_state, -1, "takeownership");
		if (lua_tocfunction(p_state, -1) && lua_tocfunction(p_state, -1) != take_ownership) {
			lua_pushcclosure(p_state, take_ownership, 1);
			lua_setfield(p_state, -2, "takeownership");
		} else {
			lua_pop(p_state, 1);
		}
	}
	lua_pop(p_state, 1);
}

static void set_finalizer(lua_State *p_state, const char *p_type, bool p_trivial) {
	luaL_getmetatable(p_state, p_type);
	if (lua_istable(p_state, -1)) {
		lua_pushstring(p_state, "__gc");
		lua_rawget(p_state, -2);
		lua_CFunction current = lua_tocfunction(p_state, -1);
		if (!current || current == collect_value) {
			lua_pop(p_state, 1);
		} else if (p_trivial) {
			lua_pop(p_state, 1);
			lua_pushstring(p_state, "__gc");
			lua_pushnil(p_state);
			lua_rawset(p_state, -3);
		} else {
			lua_pushcclosure(p_state, collect_value, 1);
			lua_pushstring(p_state, "__gc");
			lua_insert(p_state, -2);
			lua_rawset(p_state, -3);
		}
	}
	lua_pop(p_state, 1);
}

void script_box_class(lua_State *p_state, const char *p_name, bool p_trivial) {
	set_finalizer(p_state, p_name, p_trivial);
	set_finalizer(p_state, ("const " + std::string(p_name)).c_str(), p_trivial);
	guard_take_ownership(p_state);
}
