#include "lua/script_functions.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "lua/lua_manager.h"
#include "lua/lua_variant.h"
#include "os/http_client.h"
#include "types/iapi/iapi.h"
#include "types/signals/signals.h"

#include <lua.hpp>
#include <tolua++.h>

/* Arguments */

// Raises the argument error of the function p_message names; never returns
// into the caller's Lua code.
static int raise_argument_error(lua_State *p_state, const char *p_message, tolua_Error *p_error) {
	tolua_error(p_state, p_message, p_error);
	return 0;
}

/* Object methods */

int IAPI_call(lua_State *p_state) {
	tolua_Error error;
	bool valid = tolua_isusertype(p_state, 1, "IAPI", 0, &error) && tolua_isstring(p_state, 2, 0, &error);
	int top = lua_gettop(p_state);
	for (int i = 3; valid && i <= top; i++)
		valid = is_variant(p_state, i, &error);
	if (!valid)
		return raise_argument_error(p_state, "#ferror in function 'call'.", &error);

	IAPI *self = static_cast<IAPI *>(tolua_tousertype(p_state, 1, nullptr));
	String name = lua_to_string(p_state, 2);
	List<Variant> params;
	for (int i = 3; i <= top; i++)
		params.push_back(get_variant(p_state, i));
	if (!self)
		tolua_error(p_state, "invalid 'self' in function 'call'", nullptr);

	push_variant(self->call(name, params), p_state);
	return 1;
}

int IAPI_call_changed_signal(lua_State *p_state) {
	tolua_Error error;
	if (!tolua_isusertype(p_state, 1, "IAPI", 0, &error) || !tolua_isstring(p_state, 2, 0, &error) || !tolua_isnoobj(p_state, 3, &error))
		return raise_argument_error(p_state, "#ferror in function 'call_changed_signal'.", &error);

	IAPI *self = static_cast<IAPI *>(tolua_tousertype(p_state, 1, nullptr));
	String path = lua_to_string(p_state, 2);
	if (!self)
		tolua_error(p_state, "invalid 'self' in function 'IAPI_call_changed_signal'", nullptr);
	self->call_changed_signal(path);
	return 0;
}

int HTTPClient_read(lua_State *p_state) {
	tolua_Error error;
	if (!tolua_isusertype(p_state, 1, "HTTPClient", 0, &error) || !tolua_isnumber(p_state, 2, 0, &error) || !tolua_isnoobj(p_state, 3, &error))
		return raise_argument_error(p_state, "#ferror in function 'read'.", &error);

	HTTPClient *self = static_cast<HTTPClient *>(tolua_tousertype(p_state, 1, nullptr));
	// Truncated toward zero and kept within the buffer; a count below 1
	// (NaN included) asks for nothing.
	double count = tolua_tonumber(p_state, 2, 0);
	enum { READ_MAX = 256 };
	int size = !(count >= 1) ? 0 : count >= READ_MAX ? int(READ_MAX) : int(count);
	if (!self)
		tolua_error(p_state, "invalid 'self' in function 'read'", nullptr);

	Uint8 buffer[READ_MAX];
	int got = self->get_data(buffer, size);
	if (got < 0) {
		lua_pushnil(p_state);
		return 1;
	}
	lua_pushlstring(p_state, reinterpret_cast<const char *>(buffer), size_t(got));
	return 1;
}

/* Bitwise operations */

// The low 32 bits of the argument truncated toward zero to 64 bits. A value
// with no 64-bit integer (NaN, the infinities, anything at or beyond 2^63 in
// size) counts as 0, as the 32-bit conversion the scripts were written for
// gave it, instead of being undefined.
static Uint32 low_bits_argument(lua_State *p_state, int p_index) {
	double value = luaL_checknumber(p_state, p_index);
	if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0))
		return 0;
	return Uint32(Uint64(Sint64(value)));
}

int bw_and(lua_State *p_state) {
	Uint32 bits = 0xFFFFFFFFu;
	int top = lua_gettop(p_state);
	for (int i = 1; i <= top; i++)
		bits &= low_bits_argument(p_state, i);
	lua_pushnumber(p_state, Sint32(bits));
	return 1;
}

int bw_or(lua_State *p_state) {
	Uint32 bits = 0;
	int top = lua_gettop(p_state);
	for (int i = 1; i <= top; i++)
		bits |= low_bits_argument(p_state, i);
	lua_pushnumber(p_state, Sint32(bits));
	return 1;
}

/* Loading scripts */

// The common tail of load_file and load_buffer: p_base is the top before the
// load. Failure answers the code and the error text; success answers 0
// followed by every result the chunk left above p_base.
static int push_load_result(lua_State *p_state, int p_base, Error p_code, const String &p_error) {
	if (p_code != OK) {
		lua_settop(p_state, p_base);
		lua_pushnumber(p_state, p_code);
		lua_push_string(p_state, p_error);
		return 2;
	}
	int results = lua_gettop(p_state) - p_base;
	lua_pushnumber(p_state, 0);
	lua_insert(p_state, p_base + 1);
	return results + 1;
}

int LuaManager_load_file(lua_State *p_state) {
	tolua_Error error;
	if (!tolua_isusertype(p_state, 1, "LuaManager", 0, &error) || !tolua_isstring(p_state, 2, 0, &error) || !tolua_isnumber(p_state, 3, 0, &error) || !tolua_isstring(p_state, 4, 0, &error) || !tolua_isnoobj(p_state, 6, &error))
		return raise_argument_error(p_state, "#ferror in function 'load_file'.", &error);

	LuaManager *self = static_cast<LuaManager *>(tolua_tousertype(p_state, 1, nullptr));
	if (!self)
		tolua_error(p_state, "invalid 'self' in function 'load_file'", nullptr);
	String path = lua_to_string(p_state, 2);
	String error_text = lua_to_string(p_state, 4);
	int env_index = lua_gettop(p_state) >= 5 ? 5 : 0;

	int base = lua_gettop(p_state);
	Error code = self->load_file(p_state, path, -1, error_text, env_index, true);
	return push_load_result(p_state, base, code, error_text);
}

int LuaManager_load_buffer(lua_State *p_state) {
	tolua_Error error;
	// The buffer is taken by reference: nil is no buffer.
	if (!tolua_isusertype(p_state, 1, "LuaManager", 0, &error) || tolua_isvaluenil(p_state, 2, &error) || !tolua_isusertype(p_state, 2, "const DVector<Uint8>", 0, &error) || !tolua_isstring(p_state, 3, 0, &error) || !tolua_isnumber(p_state, 4, 0, &error) || !tolua_isstring(p_state, 5, 0, &error) || !tolua_isboolean(p_state, 7, 1, &error) || !tolua_isnoobj(p_state, 8, &error))
		return raise_argument_error(p_state, "#ferror in function 'load_buffer'.", &error);

	LuaManager *self = static_cast<LuaManager *>(tolua_tousertype(p_state, 1, nullptr));
	if (!self)
		tolua_error(p_state, "invalid 'self' in function 'load_buffer'", nullptr);
	const DVector<Uint8> *buffer = static_cast<const DVector<Uint8> *>(tolua_tousertype(p_state, 2, nullptr));
	String chunk_name = lua_to_string(p_state, 3);
	String error_text = lua_to_string(p_state, 5);
	int env_index = lua_gettop(p_state) >= 6 ? 6 : 0;

	int base = lua_gettop(p_state);
	Error code = self->load_buffer(*buffer, p_state, chunk_name, -1, error_text, env_index, true);
	return push_load_result(p_state, base, code, error_text);
}

/* Values */

int variant_tostring(lua_State *p_state) {
	lua_settop(p_state, 1); // one value: nil when there is none
	tolua_Error error;
	if (lua_isnil(p_state, 1) || lua_istable(p_state, 1) || !is_variant(p_state, 1, &error)) {
		lua_getglobal(p_state, "old_tostring");
		lua_pushvalue(p_state, 1);
		lua_call(p_state, 1, 1);
		return 1;
	}
	lua_push_string(p_state, get_variant(p_state, 1).get_string());
	return 1;
}

/* Signals */

void *signal_userdata(lua_State *p_state, int p_index) {
	if (lua_type(p_state, p_index) != LUA_TUSERDATA)
		return nullptr;
	const char *type = tolua_typename(p_state, p_index);
	bool is_signal = type && strncmp(type, "Signal<", 7) == 0;
	lua_pop(p_state, 1);
	return is_signal ? tolua_tousertype(p_state, p_index, nullptr) : nullptr;
}

int global_disconnect_signal(lua_State *p_state) {
	// Signals are pushed by the address of the Signal<...> object, whose
	// SignalBase part starts it.
	SignalBase *signal = static_cast<SignalBase *>(signal_userdata(p_state, 1));
	double id = lua_gettop(p_state) >= 2 ? lua_tonumber(p_state, 2) : -1;
	// An id beyond int is no connection's: refused like a negative one.
	if (signal && id >= 0 && id <= INT_MAX) {
		signal->disconnect(int(id));
		return 0;
	}
	lua_pushstring(p_state, "Invalid parameters to SignalBase::disconnect");
	return lua_error(p_state);
}

/* The registry */

int get_registry(lua_State *p_state) {
	tolua_Error error;
	if (!tolua_isnoobj(p_state, 1, &error))
		return raise_argument_error(p_state, "#ferror in function 'get_registry'.", &error);
	lua_pushvalue(p_state, LUA_REGISTRYINDEX);
	return 1;
}

// The kept reference lives in the registry of its own state, under the
// address of this key: a reference is a number that means something in one
// state only, so none can be released in another.
static const char kept_ref_key = 0;

static int kept_ref(lua_State *p_state) {
	lua_pushlightuserdata(p_state, const_cast<char *>(&kept_ref_key));
	lua_rawget(p_state, LUA_REGISTRYINDEX);
	int ref = lua_isnumber(p_state, -1) ? int(lua_tointeger(p_state, -1)) : LUA_NOREF;
	lua_pop(p_state, 1);
	return ref;
}

int take_ref(lua_State *p_state) {
	tolua_Error error;
	if (!tolua_isnoobj(p_state, 2, &error))
		return raise_argument_error(p_state, "#ferror in function 'take_ref'.", &error);
	lua_settop(p_state, 1); // the value to keep: nil when there is none

	int held = kept_ref(p_state);
	if (held != LUA_NOREF) {
		printf("unref %i\n", held);
		luaL_unref(p_state, LUA_REGISTRYINDEX, held);
	}
	lua_pushlightuserdata(p_state, const_cast<char *>(&kept_ref_key));
	lua_pushvalue(p_state, 1);
	lua_pushinteger(p_state, luaL_ref(p_state, LUA_REGISTRYINDEX));
	lua_rawset(p_state, LUA_REGISTRYINDEX);
	return 0;
}

int use_ref(lua_State *p_state) {
	tolua_Error error;
	if (!tolua_isnoobj(p_state, 1, &error))
		return raise_argument_error(p_state, "#ferror in function 'use_ref'.", &error);
	int held = kept_ref(p_state);
	if (held == LUA_NOREF)
		lua_pushnil(p_state);
	else
		lua_rawgeti(p_state, LUA_REGISTRYINDEX, held);
	return 1;
}
