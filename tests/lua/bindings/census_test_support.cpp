#include "tests/lua/bindings/census_test_support.h"

#include <cstdio>

#include <lua.hpp>

// Every class table of the modules (a table tolua++ names "class ..."), with
// its constants, variables, arrays, collector and C functions. tolua++'s
// events ("__index", "__gc", ...) and the collector are functions of every
// class table, not registrations; a Lua function there was put there by a
// script (the bootstrap script's GUI.Container.add), not by the interface.
static const char *const census_walk =
		"census_classes, census_constants, census_variables, census_collectors, census_arrays, census_functions = {}, {}, {}, {}, {}, {}\n"
		"local function walk(t, prefix)\n"
		"	for k, v in pairs(t) do\n"
		"		if type(k) == 'string' and type(v) == 'number' then\n"
		"			census_constants[prefix .. k] = v\n"
		"		elseif type(k) == 'string' and type(v) == 'table' and v ~= t\n"
		"				and string.sub(tolua.type(v), 1, 6) == 'class ' then\n"
		"			census_classes[prefix .. k] = string.sub(tolua.type(v), 7)\n"
		"			local vars, set = {}, rawget(v, '.set') or {}\n"
		"			for name, get in pairs(rawget(v, '.get') or {}) do\n"
		"				if type(get) == 'function' then vars[name] = rawget(set, name) ~= nil end\n"
		"				if type(get) == 'table' then census_arrays[prefix .. k .. '.' .. name] = true end\n"
		"			end\n"
		"			census_variables[prefix .. k] = vars\n"
		"			census_collectors[prefix .. k] = rawget(v, '.collector') ~= nil\n"
		"			local functions = {}\n"
		"			for name, f in pairs(v) do\n"
		"				if type(name) == 'string' and type(f) == 'function' and string.sub(name, 1, 2) ~= '__'\n"
		"						and name ~= '.collector' and debug.getinfo(f, 'S').what == 'C' then\n"
		"					functions[name] = true\n"
		"				end\n"
		"			end\n"
		"			census_functions[prefix .. k] = functions\n"
		"			walk(v, prefix .. k .. '.')\n"
		"		end\n"
		"	end\n"
		"end\n"
		"walk(_G, '')\n"
		"for _, module in ipairs({ 'GUI', 'Corvelle' }) do\n"
		"	if type(_G[module]) == 'table' then walk(_G[module], module .. '.') end\n"
		"end\n";

// The names and C functions of a plain Lua state's global table.
static void plain_globals(std::set<std::string> *r_names, std::set<lua_CFunction> *r_functions) {
	lua_State *plain = luaL_newstate();
	luaL_openlibs(plain);
	for (lua_pushnil(plain); lua_next(plain, LUA_GLOBALSINDEX); lua_pop(plain, 1)) {
		if (lua_type(plain, -2) != LUA_TSTRING)
			continue;
		r_names->insert(lua_tostring(plain, -2));
		if (lua_iscfunction(plain, -1))
			r_functions->insert(lua_tocfunction(plain, -1));
	}
	lua_close(plain);
}

bool take_census(lua_State *L, Census *r_census) {
	int top = lua_gettop(L);
	if (luaL_loadstring(L, census_walk) != 0 || lua_pcall(L, 0, 0, 0) != 0) {
		printf("the census could not run: %s\n", lua_tostring(L, -1));
		lua_settop(L, top);
		return false;
	}
	Census &result = *r_census;
	lua_getglobal(L, "census_classes");
	for (lua_pushnil(L); lua_next(L, -2); lua_pop(L, 1))
		result.classes[lua_tostring(L, -2)] = lua_tostring(L, -1);
	lua_pop(L, 1);
	lua_getglobal(L, "census_constants");
	for (lua_pushnil(L); lua_next(L, -2); lua_pop(L, 1))
		result.constants[lua_tostring(L, -2)] = lua_tonumber(L, -1);
	lua_pop(L, 1);
	lua_getglobal(L, "census_variables");
	for (lua_pushnil(L); lua_next(L, -2); lua_pop(L, 1)) {
		std::map<std::string, bool> &vars = result.variables[lua_tostring(L, -2)];
		for (lua_pushnil(L); lua_next(L, -2); lua_pop(L, 1))
			vars[lua_tostring(L, -2)] = lua_toboolean(L, -1);
	}
	lua_pop(L, 1);
	lua_getglobal(L, "census_arrays");
	for (lua_pushnil(L); lua_next(L, -2); lua_pop(L, 1))
		result.arrays.insert(lua_tostring(L, -2));
	lua_pop(L, 1);
	lua_getglobal(L, "census_collectors");
	for (lua_pushnil(L); lua_next(L, -2); lua_pop(L, 1))
		if (lua_toboolean(L, -1))
			result.collectors.insert(lua_tostring(L, -2));
	lua_pop(L, 1);
	lua_getglobal(L, "census_functions");
	for (lua_pushnil(L); lua_next(L, -2); lua_pop(L, 1)) {
		std::set<std::string> &names = result.functions[lua_tostring(L, -2)];
		for (lua_pushnil(L); lua_next(L, -2); lua_pop(L, 1))
			names.insert(lua_tostring(L, -2));
	}
	lua_pop(L, 1);

	// The global functions the interface adds: C functions that a plain
	// state has under neither their name nor another (the bootstrap script
	// keeps Lua's own tostring as old_tostring).
	std::set<std::string> plain_names;
	std::set<lua_CFunction> plain_functions;
	plain_globals(&plain_names, &plain_functions);
	std::set<std::string> &globals = result.functions[""];
	for (lua_pushnil(L); lua_next(L, LUA_GLOBALSINDEX); lua_pop(L, 1)) {
		if (lua_type(L, -2) != LUA_TSTRING || !lua_iscfunction(L, -1))
			continue;
		std::string name = lua_tostring(L, -2);
		if (!plain_names.count(name) && !plain_functions.count(lua_tocfunction(L, -1)))
			globals.insert(name);
	}

	// The registry's type metatables (registry[name] is a table that maps
	// back to the name).
	for (lua_pushnil(L); lua_next(L, LUA_REGISTRYINDEX); lua_pop(L, 1)) {
		if (lua_type(L, -2) != LUA_TSTRING || !lua_istable(L, -1))
			continue;
		std::string name = lua_tostring(L, -2);
		if (name.compare(0, 7, "Signal<") != 0)
			continue;
		lua_pushvalue(L, -1);
		lua_rawget(L, LUA_REGISTRYINDEX);
		if (lua_isstring(L, -1) && name == lua_tostring(L, -1))
			result.signal_types.insert(name);
		lua_pop(L, 1);
	}
	lua_settop(L, top);
	return true;
}
