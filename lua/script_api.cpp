#include "lua/script_api.h"

#include <cstring>

#include "lua/lua_manager.h"
#include "types/iapi/iref.h"
#include "types/variant.h"

#include <lua.hpp>
#include <tolua++.h>

// The bootstrap chunk. It receives the file loader as its one argument and
// keeps it local, so scripts reach it only through `require`.
static const char bootstrap_chunk[] = R"LUA(
local load_file = ...

function print_traceback(e)
	local co = coroutine.running()
	if co then
		print(debug.traceback(co, e))
	else
		print(debug.traceback(e))
	end
end

_global_scripts = setmetatable({}, { __mode = "v" })

local fresh_env_mt = { __index = _G }

function require(name, fresh_env, force)
	if not (string.sub(name, 1, 1) == "/" or string.sub(name, 2, 2) == ":" or string.sub(name, 1, 6) == "res://") then
		name = "res://" .. name
	end
	if _global_scripts[name] ~= nil and not force then
		return _global_scripts[name]
	end
	local ret, t
	if fresh_env then
		ret, t = load_file(name, setmetatable({}, fresh_env_mt))
	else
		ret, t = load_file(name)
	end
	if ret == 0 then
		if t == nil then
			_global_scripts[name] = true
		else
			_global_scripts[name] = t
		end
	end
	return t
end
)LUA";

// load_file(path [, environment]): runs the file through the manager with its
// errors kept. Returns 0 followed by all of the chunk's results, or the
// error code and the error text ("" after a run-time error).
static int script_load_file(lua_State *p_state) {
	const char *path = luaL_checkstring(p_state, 1);
	LuaManager *manager = LuaManager::get_singleton();
	if (!manager)
		return luaL_error(p_state, "no LuaManager to load %s", path);
	int env_index = lua_istable(p_state, 2) ? 2 : 0;
	String text;
	if (text.parse_utf8(path))
		text = String(path);

	int base = lua_gettop(p_state);
	String error;
	Error err = manager->load_file(p_state, text, -1, error, env_index, true);
	if (err != OK) {
		lua_settop(p_state, base);
		lua_pushnumber(p_state, err);
		String::Shared message = error.utf8();
		lua_pushstring(p_state, message.get_data());
		return 2;
	}
	int results = lua_gettop(p_state) - base;
	lua_pushnumber(p_state, 0);
	lua_insert(p_state, base + 1);
	return results + 1;
}

// Collectors of the values Lua owns: copies made by push_variant and the
// handle boxes of pushed objects, all blocks of the static pool.
template <class T>
static int collect(lua_State *p_state) {
	T *self = static_cast<T *>(tolua_tousertype(p_state, 1, nullptr));
	if (self)
		pool_delete(self);
	return 0;
}

static void register_types(lua_State *p_state) {
	static const char *const names[] = {
		"Variant", "Vector3", "Matrix4", "Plane", "Rect3", "Quat", "Color", "Image", "IObj", "IRef<IObj>"
	};
	for (const char *name : names)
		tolua_usertype(p_state, name);

	tolua_module(p_state, nullptr, 0);
	tolua_beginmodule(p_state, nullptr);
	tolua_cclass(p_state, "Variant", "Variant", "", collect<Variant>);
	tolua_cclass(p_state, "Vector3", "Vector3", "", collect<Vector3>);
	tolua_cclass(p_state, "Matrix4", "Matrix4", "", collect<Matrix4>);
	tolua_cclass(p_state, "Plane", "Plane", "", collect<Plane>);
	tolua_cclass(p_state, "Rect3", "Rect3", "", collect<Rect3>);
	tolua_cclass(p_state, "Quat", "Quat", "", collect<Quat>);
	tolua_cclass(p_state, "Color", "Color", "", collect<Color>);
	tolua_cclass(p_state, "Image", "Image", "", collect<Image>);
	// Objects are pushed by pointer and never owned by Lua: no collector.
	tolua_cclass(p_state, "IObj", "IObj", "", nullptr);
	tolua_cclass(p_state, "IRef_IObj_", "IRef<IObj>", "", collect<IObjRef>);
	tolua_endmodule(p_state);
}

int register_script_api(lua_State *p_state) {
	tolua_open(p_state);
	register_types(p_state);

	int top = lua_gettop(p_state);
	if (luaL_loadbuffer(p_state, bootstrap_chunk, strlen(bootstrap_chunk), "tolua embedded: lua/globals.lua") == 0) {
		lua_pushcfunction(p_state, script_load_file);
		lua_pcall(p_state, 1, 0, 0);
	}
	lua_settop(p_state, top);

	lua_newtable(p_state);
	lua_newtable(p_state);
	lua_pushstring(p_state, "k");
	lua_setfield(p_state, -2, "__mode");
	lua_setmetatable(p_state, -2);
	lua_setfield(p_state, LUA_REGISTRYINDEX, "tolua_irefbox");
	return 1;
}
