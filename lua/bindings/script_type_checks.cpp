#include "lua/bindings/script_type_checks.h"

#include "lua/lua_state_memory.h"

#include <tolua++.h>

// The cache only ever holds a table that tolua++'s check accepted in the
// state of that serial. A table stays in the registry for the life of its
// state, so no other table of that state can take its address, and no later
// state has the serial.
static bool cached(lua_State *p_state, const void *p_table, const ScriptTypeCache &p_cache, Uint64 &r_serial) {
	r_serial = lua_state_serial(p_state);
	return p_table == p_cache.table && r_serial == p_cache.state && r_serial != 0;
}

static void remember(const void *p_table, Uint64 p_serial, ScriptTypeCache &r_cache) {
	if (p_serial == 0)
		return;
	r_cache.state = p_serial;
	r_cache.table = p_table;
}

// tolua++'s p_check, unless the site's cache holds p_table already.
template <class Check>
static int check_with_cache(lua_State *p_state, const void *p_table, ScriptTypeCache &p_cache, Check p_check) {
	Uint64 serial;
	if (cached(p_state, p_table, p_cache, serial))
		return 1;
	int ok = p_check();
	if (ok)
		remember(p_table, serial, p_cache);
	return ok;
}

int script_isusertype(lua_State *p_state, int p_index, const char *p_type, int p_default, tolua_Error *r_error, ScriptTypeCache &p_cache) {
	// Only userdata: a table may have a class's metatable too (a script can
	// set one), and tolua++ answers differently for it.
	if (lua_type(p_state, p_index) != LUA_TUSERDATA || !lua_getmetatable(p_state, p_index))
		return (tolua_isusertype)(p_state, p_index, p_type, p_default, r_error);
	const void *metatable = lua_topointer(p_state, -1);
	lua_pop(p_state, 1);
	return check_with_cache(p_state, metatable, p_cache, [&]() { return (tolua_isusertype)(p_state, p_index, p_type, p_default, r_error); });
}

int script_isusertable(lua_State *p_state, int p_index, const char *p_type, int p_default, tolua_Error *r_error, ScriptTypeCache &p_cache) {
	if (lua_type(p_state, p_index) != LUA_TTABLE)
		return (tolua_isusertable)(p_state, p_index, p_type, p_default, r_error);
	const void *table = lua_topointer(p_state, p_index);
	return check_with_cache(p_state, table, p_cache, [&]() { return (tolua_isusertable)(p_state, p_index, p_type, p_default, r_error); });
}
