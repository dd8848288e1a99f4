#include "lua/bindings/script_class_index.h"

#include <string>

#include <lua.hpp>
#include <tolua++.h>

// tolua++'s own __index of class metatables (a static function of its
// library, known by its address in the first metatable replaced). The same
// in every state.
static lua_CFunction tolua_class_index = nullptr;

// Whether a string key may read as a number, which tolua++ treats as an
// index (".geti"): what lua_isnumber converts starts with a space, a sign,
// a digit or a point, or spells inf or nan in any case. A key that starts
// otherwise is a name, and needs no conversion attempt to tell.
static bool may_be_number(const char *p_key) {
	char c = p_key[0];
	bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
	return !letter || c == 'i' || c == 'I' || c == 'n' || c == 'N';
}

// Runs p_function, a C function without upvalues, on this frame with the
// stack as its arguments, as lua_call with one result would: its first
// result, or nil, ends up on top, and the answer is 1.
static int call_here(lua_State *p_state, lua_CFunction p_function) {
	// What lua_call would guarantee it.
	if (!lua_checkstack(p_state, LUA_MINSTACK))
		luaL_error(p_state, "stack overflow");
	int results = p_function(p_state);
	if (results == 1)
		return 1;
	if (results <= 0)
		lua_pushnil(p_state);
	else
		lua_pushvalue(p_state, lua_gettop(p_state) - results + 1);
	return 1;
}

// The getter at the top (stack: value key metatable .get getter) with the
// value and the key as its arguments; its first result, or nil, is left on
// top.
static int call_getter(lua_State *p_state) {
	// A closure reads its upvalues through the running function: it gets a
	// frame of its own.
	if (lua_getupvalue(p_state, -1, 1)) {
		lua_pop(p_state, 1);
		lua_pushvalue(p_state, 1);
		lua_pushvalue(p_state, 2);
		lua_call(p_state, 2, 1);
		return 1;
	}
	lua_CFunction getter = lua_tocfunction(p_state, -1);
	lua_settop(p_state, 2);
	return call_here(p_state, getter);
}

// Upvalue 1: the string ".get".
static int script_class_index(lua_State *p_state) {
	if (lua_type(p_state, 1) != LUA_TUSERDATA || lua_type(p_state, 2) != LUA_TSTRING || may_be_number(lua_tostring(p_state, 2)))
		return tolua_class_index(p_state);
	lua_getfenv(p_state, 1);
	bool peer = !lua_rawequal(p_state, -1, TOLUA_NOPEER);
	lua_settop(p_state, 2);
	if (peer)
		return tolua_class_index(p_state);

	// Stack: value key, then the class's metatable at 3.
	lua_pushvalue(p_state, 1);
	while (lua_getmetatable(p_state, -1)) {
		lua_remove(p_state, -2);
		lua_pushvalue(p_state, 2);
		lua_rawget(p_state, 3);
		if (!lua_isnil(p_state, -1))
			return 1;
		lua_settop(p_state, 3);
		lua_pushvalue(p_state, lua_upvalueindex(1));
		lua_rawget(p_state, 3);
		if (lua_istable(p_state, 4)) {
			lua_pushvalue(p_state, 2);
			lua_rawget(p_state, 4);
			if (lua_iscfunction(p_state, 5))
				return call_getter(p_state);
			if (lua_istable(p_state, 5)) {
				// An array variable: tolua++ makes and caches its table.
				lua_settop(p_state, 2);
				return tolua_class_index(p_state);
			}
		}
		lua_settop(p_state, 3);
	}
	lua_pushnil(p_state);
	return 1;
}

/* Calling a class: `Variant(7)` */

// tolua++'s own __call of class metatables, known like its __index.
static lua_CFunction tolua_class_call = nullptr;

// tolua++'s __call (class_call_event): a table (a class table) with a
// ".call" function calls it with the table and the arguments, and answers
// its first result; anything else raises. The ".call" the generated code
// registers, a C function without upvalues, runs here on this frame as
// call_getter runs a getter, rather than through lua_call; any other goes
// through lua_call as in tolua++. Upvalue 1: the string ".call".
static int script_class_call(lua_State *p_state) {
	if (lua_istable(p_state, 1)) {
		lua_pushvalue(p_state, lua_upvalueindex(1));
		lua_rawget(p_state, 1);
		lua_CFunction function = lua_tocfunction(p_state, -1);
		if (function && !lua_getupvalue(p_state, -1, 1)) {
			lua_pop(p_state, 1);
			return call_here(p_state, function);
		}
		if (function)
			lua_pop(p_state, 1); // the upvalue
		if (lua_isfunction(p_state, -1)) {
			lua_insert(p_state, 1);
			lua_call(p_state, lua_gettop(p_state) - 1, 1);
			return 1;
		}
		lua_pop(p_state, 1);
	}
	return tolua_class_call(p_state);
}

// In the metatable at the top, p_event (tolua++'s function for it, which
// the first metatable met gives r_original) becomes p_replacement, a closure
// over the name of the class table's field it looks in (p_field).
static void replace_event(lua_State *p_state, const char *p_event, const char *p_field, lua_CFunction &r_original, lua_CFunction p_replacement) {
	lua_pushstring(p_state, p_event);
	lua_rawget(p_state, -2);
	lua_CFunction current = lua_tocfunction(p_state, -1);
	lua_pop(p_state, 1);
	if (current && current != p_replacement && !r_original)
		r_original = current;
	if (current && current == r_original) {
		lua_pushstring(p_state, p_event);
		lua_pushstring(p_state, p_field);
		lua_pushcclosure(p_state, p_replacement, 1);
		lua_rawset(p_state, -3);
	}
}

// The metatable at the top takes script_class_call as its __call, when
// tolua++'s is there.
static void replace_call(lua_State *p_state) {
	if (lua_istable(p_state, -1))
		replace_event(p_state, "__call", ".call", tolua_class_call, script_class_call);
}

static void replace_index(lua_State *p_state, const char *p_type) {
	luaL_getmetatable(p_state, p_type);
	if (lua_istable(p_state, -1)) {
		replace_event(p_state, "__index", ".get", tolua_class_index, script_class_index);
		// Calling the class table, whose metatable is its base's (or
		// tolua++'s common class's), reaches the base's __call.
		replace_call(p_state);
	}
	lua_pop(p_state, 1);
}

void script_cclass(lua_State *p_state, const char *p_lname, const char *p_name, const char *p_base, int (*p_collector)(lua_State *)) {
	// tolua++'s own, in parentheses: the generated code's macro of the same
	// name leads here.
	(tolua_cclass)(p_state, p_lname, p_name, p_base, p_collector);
	// tolua++'s common class first: its __call is surely tolua++'s own.
	luaL_getmetatable(p_state, "tolua_commonclass");
	replace_call(p_state);
	lua_pop(p_state, 1);
	replace_index(p_state, p_name);
	replace_index(p_state, ("const " + std::string(p_name)).c_str());
	// The base's too, which calling this class's table reaches: a base that
	// is no class of a package (SignalTarget) is never met above.
	if (p_base && *p_base) {
		luaL_getmetatable(p_state, p_base);
		replace_call(p_state);
		lua_pop(p_state, 1);
	}
}
