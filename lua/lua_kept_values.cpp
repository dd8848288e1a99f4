/*
 * Builds userdata laid out as a header followed by the value, and recognises them later by the
 * header's pointer leading to the bytes right behind it. Placement fills the header and attaches
 * the metatable, leaving the value unconstructed and unlisted; listing later stores the userdata
 * in its class's address table and sets the flag that stops a second entry.
 */
#include "lua/lua_kept_values.h"

#include "lua/lua_state_memory.h"

#include <lua.hpp>
#include <tolua++.h>

// As tolua_pushusertype finds it.
void script_push_ubox(lua_State *p_state, int p_metatable) {
	// Made absolute because the pushes below shift relative indices: -1 with five values on the
	// stack becomes 5. Pseudo-indices stay as they are.
	if (p_metatable < 0 && p_metatable > LUA_REGISTRYINDEX)
		p_metatable = lua_gettop(p_state) + p_metatable + 1;
	lua_pushstring(p_state, "tolua_ubox");
	lua_rawget(p_state, p_metatable);
	if (!lua_istable(p_state, -1)) {
		lua_pop(p_state, 1);
		lua_pushstring(p_state, "tolua_ubox");
		lua_rawget(p_state, LUA_REGISTRYINDEX);
	}
}

void *script_value_place(lua_State *p_state, const char *p_type, size_t p_size, const char *p_description, void (*p_destroy)(void *)) {
	lua_checkstack(p_state, 3);
	luaL_getmetatable(p_state, p_type);
	if (!lua_istable(p_state, -1))
		luaL_error(p_state, "no class '%s'", p_type);
	// A 12-byte value asks for 36 bytes: 24 of header space, then the value.
	size_t bytes = SCRIPT_VALUE_OFFSET + p_size;
	lua_offer_block(bytes, p_description);
	char *block = static_cast<char *>(lua_newuserdata(p_state, bytes));
	if (lua_withdraw_offer()) {
		// No block for the value: nil, as for a failed pool_new.
		lua_settop(p_state, -3);
		lua_pushnil(p_state);
		return nullptr;
	}
	ScriptValueBox *box = reinterpret_cast<ScriptValueBox *>(block);
	box->object = block + SCRIPT_VALUE_OFFSET;
	box->destroy = p_destroy;
	box->listed = false;
	// Stack: metatable userdata. What tolua_pushusertype does for a new
	// address, but for the entry by address, which waits until the address
	// is handed out (script_list_kept_value).
	lua_insert(p_state, -2);
	lua_setmetatable(p_state, -2);
	lua_pushvalue(p_state, TOLUA_NOPEER);
	lua_setfenv(p_state, -2);
	return box->object;
}

void *script_kept_value(lua_State *p_state, int p_index) {
	// The length check comes first so that the header read below stays inside the block.
	if (lua_type(p_state, p_index) != LUA_TUSERDATA || lua_objlen(p_state, p_index) < SCRIPT_VALUE_OFFSET)
		return nullptr;
	char *block = static_cast<char *>(lua_touserdata(p_state, p_index));
	void *object = reinterpret_cast<ScriptValueBox *>(block)->object;
	// A pointer to anywhere else, or one nulled at the value's death, gives null.
	return object == block + SCRIPT_VALUE_OFFSET ? object : nullptr;
}

void script_destroy_kept_value(lua_State *p_state, int p_index) {
	ScriptValueBox *box = static_cast<ScriptValueBox *>(lua_touserdata(p_state, p_index));
	// The address comes from the header's own position, so box->object may already be null here.
	if (box->destroy)
		box->destroy(reinterpret_cast<char *>(box) + SCRIPT_VALUE_OFFSET);
}

void script_list_kept_value(lua_State *p_state, int p_index) {
	void *object = script_kept_value(p_state, p_index);
	if (!object)
		return;
	ScriptValueBox *box = static_cast<ScriptValueBox *>(lua_touserdata(p_state, p_index));
	if (box->listed)
		return;
	int value = p_index > 0 || p_index <= LUA_REGISTRYINDEX ? p_index : lua_gettop(p_state) + p_index + 1;
	lua_checkstack(p_state, 4);
	if (!lua_getmetatable(p_state, value))
		return;
	script_push_ubox(p_state, -1);
	// Without a table the flag stays false, so a later call tries again.
	if (lua_istable(p_state, -1)) {
		lua_pushlightuserdata(p_state, object);
		lua_pushvalue(p_state, value);
		lua_rawset(p_state, -3);
		box->listed = true;
	}
	lua_pop(p_state, 2);
}

bool script_kept_value_listed(lua_State *p_state, int p_index) {
	return static_cast<ScriptValueBox *>(lua_touserdata(p_state, p_index))->listed;
}
