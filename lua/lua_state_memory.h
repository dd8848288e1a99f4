// The memory of the interpreter states the engine makes: every block a
// state asks for is a block of the static pool, so the pool's counters and
// leak reports cover the interpreter too, and each state carries a serial
// that no other state of the process ever has, not even one made at the
// same address after it was closed. Code that remembers facts about one
// state's tables (the script interface's type checks) keys them by it.
#pragma once

#include <cstddef>

#include "types/typedefs.h"

#include <lua.hpp>

// lua_Alloc of the engine's states; the state's serial is its user pointer.
void *lua_pool_alloc(void *p_serial, void *p_block, size_t p_old_size, size_t p_size);

// A new state on the static pool with a fresh serial, or null when the pool
// gives no first block.
lua_State *lua_new_pool_state();

// The serial of a state made by lua_new_pool_state, from 1; 0 for any
// other state (one made by luaL_newstate, say).
inline Uint64 lua_state_serial(lua_State *p_state) {
	void *serial = nullptr;
	if (lua_getallocf(p_state, &serial) != lua_pool_alloc)
		return 0;
	return Uint64(uintptr_t(serial));
}
