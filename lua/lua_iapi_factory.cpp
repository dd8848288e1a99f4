#include "lua/lua_iapi_factory.h"

#include "lua/lua_kept_values.h"
#include "lua/lua_manager.h"
#include "lua/lua_variant.h"
#include "types/gone_notice.h"
#include "types/iapi/iapi_persist.h"

#include <lua.hpp>
#include <tolua++.h>

LuaIAPIFactory *LuaIAPIFactory::instance = nullptr;

LuaIAPIFactory *LuaIAPIFactory::get_singleton() {
	return instance;
}

LuaIAPIFactory::LuaIAPIFactory() {
	FAIL_IF(instance != 0);
	instance = this;
}

LuaIAPIFactory::~LuaIAPIFactory() {
	for (const String *key = type_info_table.next(nullptr); key; key = type_info_table.next(key)) {
		const TypeInfo &ti = type_info_table.get(*key);
		if (ti.ls)
			luaL_unref(ti.ls, LUA_REGISTRYINDEX, ti.slot);
	}
	type_info_table.clear();
	FAIL_IF(instance != this);
	instance = nullptr;
}

void LuaIAPIFactory::register_type(lua_State *p_state, String p_type, int p_index, bool p_shared, const IAPI::MethodInfo &p_hints) {
	TypeInfo ti;
	ti.ls = lua_main_thread(p_state);
	lua_pushvalue(p_state, p_index);
	ti.slot = luaL_ref(p_state, LUA_REGISTRYINDEX);
	FAIL_IF(ti.slot == (-2));

	// The constructor this one replaces would otherwise stay referenced, and
	// so alive, for as long as the factory.
	const TypeInfo *old = type_info_table.getptr(p_type);
	if (old && old->ls)
		luaL_unref(old->ls, LUA_REGISTRYINDEX, old->slot);
	type_info_table.set(p_type, ti);

	IAPI_Persist *persist = IAPI_Persist::get_singleton();
	FAIL_IF(!persist);
	persist->register_type(p_type, instance_func, p_shared, p_hints, String());
}

// Whether p_state has a value of the object at p_object, of the class tree
// of p_type, in the table of userdata by address.
static bool has_value_of(lua_State *p_state, const void *p_object, const char *p_type) {
	int top = lua_gettop(p_state);
	bool found = false;
	luaL_getmetatable(p_state, p_type);
	if (lua_istable(p_state, -1)) {
		script_push_ubox(p_state, -1);
		if (lua_istable(p_state, -1)) {
			lua_pushlightuserdata(p_state, const_cast<void *>(p_object));
			lua_rawget(p_state, -2);
			found = !lua_isnil(p_state, -1);
		}
	}
	lua_settop(p_state, top);
	return found;
}

// The 2-argument form the check reads as: is the value an engine object?
static int is_iobj(lua_State *p_state, int p_index) {
	tolua_Error err;
	return is_iobj(p_state, p_index, 0, &err);
}

IRef<IAPI> LuaIAPIFactory::instance_func(const String &p_type, const Table<String, Variant> &p_params) {
	FAIL_IF_V(!instance, IRef<IAPI>());
	FAIL_IF_V(!instance->type_info_table.has(p_type), IRef<IAPI>());
	const TypeInfo &ti = instance->type_info_table.get(p_type);
	lua_State *ls = ti.ls;
	int ref = ti.slot;
	FAIL_IF_V(!ls, IRef<IAPI>());
	FAIL_IF_V(ref == (-2), IRef<IAPI>());

	LuaManager::retop saved(ls);
	lua_rawgeti(ls, LUA_REGISTRYINDEX, ref);
	String::Shared type = p_type.utf8();
	lua_pushstring(ls, type.get_data());
	// The table is the caller's, often a temporary (instance_type's default,
	// a loader's row) gone once this returns. A value of it that this call
	// made dies when the constructor has run, so a constructor that keeps
	// its parameters finds a dead reference, never freed memory; a script's
	// own table, handed to instance_type, stays the script's.
	bool made_here = !has_value_of(ls, &p_params, "Table<String,Variant>");
	tolua_pushusertype(ls, const_cast<Table<String, Variant> *>(&p_params), "Table<String,Variant>");
	// A raising constructor has its traceback printed, and the handler's
	// nil is then the result.
	lua_dbcall(ls, 2, 1);
	if (made_here)
		notify_object_gone(&p_params, "Table<String,Variant>");

	// Read as any object value a script hands the engine: only an engine
	// object counts (a Vector3 is a userdata too), and one that had no
	// handle yet is registered with its userdata holding it, so the object
	// lives on while Lua still holds it.
	FAIL_IF_V(!is_iobj(ls, -1), IRef<IAPI>());
	IObjRef object = to_iobj(ls, -1, nullptr);
	return IRef<IAPI>(object);
}
