#include "lua/bindings/script_values.h"

#include <string>

#include "lua/bindings/dead_references.h"
#include "lua/lua_kept_values.h"

#include <lua.hpp>
#include <tolua++.h>

// The finalizer of a class whose kept values have a destructor. Upvalues:
// tolua++'s own, for every other value; the class's metatable, whose
// finalizer this is; the metatable of the class's dead values.
static int collect_value(lua_State *p_state) {
	if (!script_kept_value(p_state, 1)) {
		lua_pushvalue(p_state, lua_upvalueindex(1));
		lua_insert(p_state, 1);
		lua_call(p_state, lua_gettop(p_state) - 1, 0);
		return 0;
	}
	// Dead first, as a collected value of a block of its own ends: should a
	// finalizer bring the userdata back, it is a dead reference. The
	// collector finds the value under this metatable (a script may call it
	// with another value, though).
	bool own = lua_getmetatable(p_state, 1) && lua_rawequal(p_state, -1, lua_upvalueindex(2));
	lua_settop(p_state, 1);
	if (own)
		script_kill_kept_value(p_state, 1, lua_upvalueindex(3));
	else
		script_kill_value(p_state, 1);
	script_destroy_kept_value(p_state, 1);
	return 0;
}

// Values that tolua.takeownership gave Lua while their class has no
// finalizer (its kept values need none): tolua++ lists the address among the
// owned ones, but nothing would ever free it. A guard, held against the
// value in a table with weak keys, frees it in the collection after the one
// that takes the value, as tolua++'s finalizer would have.
static const char *const OWNED_GUARDS = "script_owned_guards";
static const char *const GUARD_METATABLE = "script_owned_guard";

// The guard's finalizer: the class's collector, given a fresh userdata of
// the class for the address (the value's own is gone), then the address
// leaves the table of owned values, as tolua++ leaves it.
static int collect_guarded(lua_State *p_state) {
	void *object = *static_cast<void **>(lua_touserdata(p_state, 1));
	lua_pushstring(p_state, "tolua_gc");
	lua_rawget(p_state, LUA_REGISTRYINDEX);
	lua_pushlightuserdata(p_state, object);
	lua_rawget(p_state, -2); // the class's metatable, while still owned
	if (!lua_istable(p_state, -1))
		return 0;
	lua_pushstring(p_state, ".collector");
	lua_rawget(p_state, -2);
	if (lua_isfunction(p_state, -1)) {
		*static_cast<void **>(lua_newuserdata(p_state, sizeof(void *))) = object;
		lua_pushvalue(p_state, -3);
		lua_setmetatable(p_state, -2);
		lua_call(p_state, 1, 0);
	} else {
		lua_pop(p_state, 1);
	}
	lua_pushlightuserdata(p_state, object);
	lua_pushnil(p_state);
	lua_rawset(p_state, -4);
	return 0;
}

static void guard_owned_value(lua_State *p_state, int p_value) {
	lua_getfield(p_state, LUA_REGISTRYINDEX, OWNED_GUARDS);
	if (!lua_istable(p_state, -1)) {
		lua_pop(p_state, 1);
		lua_newtable(p_state);
		lua_newtable(p_state);
		lua_pushstring(p_state, "k");
		lua_setfield(p_state, -2, "__mode");
		lua_setmetatable(p_state, -2);
		lua_pushvalue(p_state, -1);
		lua_setfield(p_state, LUA_REGISTRYINDEX, OWNED_GUARDS);
	}
	lua_pushvalue(p_state, p_value);
	*static_cast<void **>(lua_newuserdata(p_state, sizeof(void *))) = *static_cast<void **>(lua_touserdata(p_state, p_value));
	if (luaL_newmetatable(p_state, GUARD_METATABLE)) {
		lua_pushcfunction(p_state, collect_guarded);
		lua_setfield(p_state, -2, "__gc");
	}
	lua_setmetatable(p_state, -2);
	lua_rawset(p_state, -3);
	lua_pop(p_state, 1);
}

static bool has_finalizer(lua_State *p_state, int p_value) {
	if (!lua_getmetatable(p_state, p_value))
		return true; // not a class value: tolua++'s answer stands
	lua_pushstring(p_state, "__gc");
	lua_rawget(p_state, -2);
	bool has = !lua_isnil(p_state, -1);
	lua_pop(p_state, 2);
	return has;
}

// tolua.takeownership of a kept value: Lua owns it already, and its address
// must not enter the table of owned values, which would outlive it. The
// answer is tolua++'s for a value Lua owns. Any other value goes to
// tolua++'s function (upvalue 1), and gets a guard when its class has no
// finalizer.
static int take_ownership(lua_State *p_state) {
	if (script_kept_value(p_state, 1)) {
		lua_gc(p_state, LUA_GCCOLLECT, 0);
		lua_pushboolean(p_state, 0);
		return 1;
	}
	lua_settop(p_state, 1);
	lua_pushvalue(p_state, lua_upvalueindex(1));
	lua_pushvalue(p_state, 1);
	lua_call(p_state, 1, 1);
	if (lua_toboolean(p_state, -1) && lua_type(p_state, 1) == LUA_TUSERDATA && !has_finalizer(p_state, 1))
		guard_owned_value(p_state, 1);
	return 1;
}

// tolua.cast of a kept value gives the value itself, as tolua++'s cast
// (upvalue 1) does for a value it finds by address: the value is listed
// first (lua_kept_values.h).
static int cast(lua_State *p_state) {
	script_list_kept_value(p_state, 1);
	lua_pushvalue(p_state, lua_upvalueindex(1));
	lua_insert(p_state, 1);
	lua_call(p_state, lua_gettop(p_state) - 1, LUA_MULTRET);
	return lua_gettop(p_state);
}

// tolua.<p_name> becomes p_function with tolua++'s own as its upvalue.
static void wrap_tolua_function(lua_State *p_state, const char *p_name, lua_CFunction p_function) {
	lua_getglobal(p_state, "tolua");
	if (lua_istable(p_state, -1)) {
		lua_getfield(p_state, -1, p_name);
		if (lua_tocfunction(p_state, -1) && lua_tocfunction(p_state, -1) != p_function) {
			lua_pushcclosure(p_state, p_function, 1);
			lua_setfield(p_state, -2, p_name);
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
			lua_pushvalue(p_state, -2);
			script_push_dead_metatable(p_state, p_type);
			lua_pushcclosure(p_state, collect_value, 3);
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
	wrap_tolua_function(p_state, "takeownership", take_ownership);
	wrap_tolua_function(p_state, "cast", cast);
}
