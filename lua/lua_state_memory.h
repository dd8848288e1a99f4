// The memory of the interpreter states the engine makes: every block a
// state asks for is a block of the static pool, so the pool's counters and
// leak reports cover the interpreter too, and each state carries a serial
// that no other state of the process ever has, not even one made at the
// same address after it was closed. Code that remembers facts about one
// state's tables (the script interface's type checks) keys them by it.
//
// A value the script interface stores inside its userdata gets its block
// from the pool under the value's own description (lua_offer_block), so the
// pool's accounting of such a value is what it was when the value had a
// block of its own.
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

// The next new block of this thread's states that is the size of a userdata
// of p_bytes takes p_description (a literal, as the pool keeps it) in place
// of the interpreter's own. Call it right before lua_newuserdata(p_bytes),
// and lua_withdraw_offer right after: it tells whether the pool refused a
// block so described (the userdata then has one under the interpreter's
// description), where the caller would have had no block for its value.
// Lua may run finalizers before it allocates the userdata: one that
// allocates a block of exactly that size takes the description instead,
// which misnames a block and does no harm.
void lua_offer_block(size_t p_bytes, const char *p_description);
bool lua_withdraw_offer();
