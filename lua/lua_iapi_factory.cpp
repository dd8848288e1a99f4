#include "lua/lua_iapi_factory.h"

#include "lua/lua_manager.h"
#include "lua/lua_variant.h"
#include "os/memory.h"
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
	// The caller's table is often a temporary (instance_type's default, a
	// loader's row) gone once this returns, and a constructor may well keep
	// its parameters: it gets a copy that Lua owns and collects.
	typedef Table<String, Variant> Params;
	Params *params = pool_new(Params(p_params));
	FAIL_IF_V(!params, IRef<IAPI>());
	tolua_pushusertype(ls, params, "Table<String,Variant>");
	tolua_register_gc(ls, lua_gettop(ls));
	// A raising constructor has its traceback printed, and the handler's
	// nil is then the result.
	lua_dbcall(ls, 2, 1);

	// Read as any object value a script hands the engine: only an engine
	// object counts (a Vector3 is a userdata too), and one that had no
	// handle yet is registered with its userdata holding it, so the object
	// lives on while Lua still holds it.
	FAIL_IF_V(!is_iobj(ls, -1), IRef<IAPI>());
	IObjRef object = to_iobj(ls, -1, nullptr);
	return IRef<IAPI>(object);
}
