#include "lua/script_api.h"

#include <cstring>

#include "lua/lua_manager.h"
#include "lua/lua_signal_handler.h"
#include "lua/lua_variant.h"
#include "lua/script_functions.h"
#include "types/iapi/iapi.h"
#include "types/variant.h"

#include <lua.hpp>
#include <tolua++.h>

// The bootstrap chunk: the message handler, the script `require` over
// LuaManager:load_file, and Lua's own tostring kept as old_tostring.
static const char bootstrap_chunk[] = R"LUA(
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
	local manager = LuaManager:get_singleton()
	local ret, t
	if fresh_env then
		ret, t = manager:load_file(name, 1, "", setmetatable({}, fresh_env_mt))
	else
		ret, t = manager:load_file(name, 1, "")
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

old_tostring = tostring
)LUA";

// Collectors of the values Lua owns: copies made by push_variant, the handle
// boxes of pushed objects and the signal handlers scripts create, all blocks
// of the static pool.
template <class T>
static int collect(lua_State *p_state) {
	T *self = static_cast<T *>(tolua_tousertype(p_state, 1, nullptr));
	if (self)
		pool_delete(self);
	return 0;
}

/* LuaManager and LuaSignalHandler methods */

// LuaManager:get_singleton()
static int manager_get_singleton(lua_State *p_state) {
	tolua_Error error;
	if (!tolua_isusertable(p_state, 1, "LuaManager", 0, &error) || !tolua_isnoobj(p_state, 2, &error)) {
		tolua_error(p_state, "#ferror in function 'get_singleton'.", &error);
		return 0;
	}
	tolua_pushusertype(p_state, LuaManager::get_singleton(), "LuaManager");
	return 1;
}

// LuaSignalHandler:create(): a new handler that Lua owns and deletes when it
// collects it, which disconnects everything connected through it.
static int handler_create(lua_State *p_state) {
	tolua_Error error;
	if (!tolua_isusertable(p_state, 1, "LuaSignalHandler", 0, &error) || !tolua_isnoobj(p_state, 2, &error)) {
		tolua_error(p_state, "#ferror in function 'create'.", &error);
		return 0;
	}
	LuaSignalHandler *handler = LuaSignalHandler::create();
	tolua_pushusertype(p_state, handler, "LuaSignalHandler"); // nil for none
	if (handler)
		tolua_register_gc(p_state, lua_gettop(p_state));
	return 1;
}

static LuaSignalHandler *handler_self(lua_State *p_state, const char *p_function) {
	LuaSignalHandler *self = static_cast<LuaSignalHandler *>(tolua_tousertype(p_state, 1, nullptr));
	if (!self)
		tolua_error(p_state, p_function, nullptr);
	return self;
}

// handler:connect_signal(signal, type name, slot value): the connection id,
// or -1, also for a value that is no signal.
static int handler_connect_signal(lua_State *p_state) {
	tolua_Error error;
	if (!tolua_isusertype(p_state, 1, "LuaSignalHandler", 0, &error) || !tolua_isstring(p_state, 3, 0, &error) || !tolua_isnoobj(p_state, 5, &error)) {
		tolua_error(p_state, "#ferror in function 'connect_signal'.", &error);
		return 0;
	}
	LuaSignalHandler *self = handler_self(p_state, "invalid 'self' in function 'connect_signal'");
	void *signal = signal_userdata(p_state, 2);
	String type = lua_to_string(p_state, 3);
	lua_pushnumber(p_state, signal ? self->connect_signal(p_state, signal, type, 4) : -1);
	return 1;
}

// handler:clear_connections()
static int handler_clear_connections(lua_State *p_state) {
	tolua_Error error;
	if (!tolua_isusertype(p_state, 1, "LuaSignalHandler", 0, &error) || !tolua_isnoobj(p_state, 2, &error)) {
		tolua_error(p_state, "#ferror in function 'clear_connections'.", &error);
		return 0;
	}
	handler_self(p_state, "invalid 'self' in function 'clear_connections'")->clear_connections();
	return 0;
}

/* Registration */

// The types that engine values cross into Lua as, the classes the
// hand-written functions hang on, and the one signal type scripts can hold
// for now.
static void register_types(lua_State *p_state) {
	static const char *const names[] = {
		"Variant", "Vector3", "Matrix4", "Plane", "Rect3", "Quat", "Color", "Image", "IObj", "IRef<IObj>",
		"IAPI", "DVector<Uint8>", "LuaManager", "LuaSignalHandler", "Signal<Method1<int> >"
	};
	for (const char *name : names)
		tolua_usertype(p_state, name);
}

static void register_classes(lua_State *p_state) {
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

	tolua_cclass(p_state, "IAPI", "IAPI", "IObj", nullptr);
	tolua_beginmodule(p_state, "IAPI");
	tolua_function(p_state, "call", IAPI_call);
	tolua_function(p_state, "call_changed_signal", IAPI_call_changed_signal);
	tolua_endmodule(p_state);

	tolua_cclass(p_state, "DVector_Uint8_", "DVector<Uint8>", "", collect<DVector<Uint8>>);

	tolua_cclass(p_state, "LuaManager", "LuaManager", "", nullptr);
	tolua_beginmodule(p_state, "LuaManager");
	tolua_function(p_state, "get_singleton", manager_get_singleton);
	tolua_function(p_state, "load_file", LuaManager_load_file);
	tolua_function(p_state, "load_buffer", LuaManager_load_buffer);
	tolua_endmodule(p_state);

	tolua_cclass(p_state, "LuaSignalHandler", "LuaSignalHandler", "", collect<LuaSignalHandler>);
	tolua_beginmodule(p_state, "LuaSignalHandler");
	tolua_function(p_state, "create", handler_create);
	tolua_function(p_state, "connect_signal", handler_connect_signal);
	tolua_function(p_state, "clear_connections", handler_clear_connections);
	tolua_endmodule(p_state);

	// Signals are members of their objects: Lua never owns one.
	tolua_cclass(p_state, "Signal_Method1_int__", "Signal<Method1<int> >", "", nullptr);

	tolua_function(p_state, "bw_and", bw_and);
	tolua_function(p_state, "bw_or", bw_or);
}

int register_script_api(lua_State *p_state) {
	tolua_open(p_state);
	register_types(p_state);

	tolua_module(p_state, nullptr, 0);
	tolua_beginmodule(p_state, nullptr);
	register_classes(p_state);

	tolua_function(p_state, "variant_tostring", variant_tostring);
	lua_pushcclosure(p_state, global_disconnect_signal, 0);
	lua_setfield(p_state, LUA_GLOBALSINDEX, "global_disconnect_signal");

	int top = lua_gettop(p_state);
	if (luaL_loadbuffer(p_state, bootstrap_chunk, strlen(bootstrap_chunk), "tolua embedded: lua/globals.lua") == 0)
		lua_pcall(p_state, 0, 0, 0);
	lua_settop(p_state, top);

	lua_newtable(p_state);
	lua_newtable(p_state);
	lua_pushstring(p_state, "k");
	lua_setfield(p_state, -2, "__mode");
	lua_setmetatable(p_state, -2);
	lua_setfield(p_state, LUA_REGISTRYINDEX, "tolua_irefbox");

	tolua_function(p_state, "get_registry", get_registry);
	tolua_function(p_state, "take_ref", take_ref);
	tolua_function(p_state, "use_ref", use_ref);
	tolua_endmodule(p_state);
	return 1;
}
