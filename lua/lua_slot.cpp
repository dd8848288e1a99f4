#include "lua/lua_slot.h"

#include "lua/lua_manager.h"
#include "os/memory.h"
#include "types/error_macros.h"

#include <lua.hpp>

void LuaSlot::set(lua_State *p_state, int p_index) {
	release();
	FAIL_IF(!p_state);
	// The reference comes first: luaL_ref can raise a memory error, and
	// nothing must be held yet when it does.
	lua_pushvalue(p_state, p_index);
	int new_ref = luaL_ref(p_state, LUA_REGISTRYINDEX);
	int *new_count = static_cast<int *>(Memory::alloc_static(sizeof(int), POOL_DESCRIPTION("int")));
	if (!new_count)
		luaL_unref(p_state, LUA_REGISTRYINDEX, new_ref);
	FAIL_IF(!new_count);
	*new_count = 1;
	ref = new_ref;
	// A coroutine's thread goes with the coroutine; the slot is pushed and
	// called long after.
	state = lua_main_thread(p_state);
	count = new_count;
}

void LuaSlot::share(const LuaSlot &p_other) {
	if (!p_other.state)
		return;
	ref = p_other.ref;
	state = p_other.state;
	count = p_other.count;
	(*count)++;
}

LuaSlot &LuaSlot::operator=(const LuaSlot &p_other) {
	if (this == &p_other)
		return *this;
	release();
	share(p_other);
	return *this;
}

void LuaSlot::release() {
	if (!state)
		return;
	if (--(*count) == 0) {
		luaL_unref(state, LUA_REGISTRYINDEX, ref);
		Memory::free_static(count);
	}
	ref = LUA_NOREF;
	state = nullptr;
	count = nullptr;
}

void LuaSlot::push() const {
	FAIL_IF(!state);
	lua_rawgeti(state, LUA_REGISTRYINDEX, ref);
}
